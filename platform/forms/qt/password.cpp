// The password dialog: a prompt, a line that echoes nothing readable, OK
// and Cancel. The password passes through Qt's strings on its way to the
// caller's buffer; those copies are overwritten and the line is cleared
// before the dialog goes, so no readable copy of ours stays in memory.
#include "platform/forms/qt/password.h"

#include <string.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace forms::qt {
namespace {

// Overwrites the characters of text where they lie. A QString shares its
// buffer with the copies it was made from (the line edit's own text among
// them), so this reaches those too; detaching through data() would copy
// the password once more instead.
void WipeShared(const QString& text) {
  if (text.isEmpty()) return;
  explicit_bzero(const_cast<QChar*>(text.constData()), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

}  // namespace

int AskPasswordDialog(QtForm& form, const std::string& caption, const std::string& prompt,
                      std::span<char> secret) {
  QWidget* main = form.Widget();
  const bool overForm = main->isVisible() && !form.IsEmbedded();
  Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint;
  if (overForm && form.IsFullScreen()) flags |= Qt::WindowStaysOnTopHint;
  QDialog dialog(overForm ? main : nullptr, flags);
  dialog.setWindowTitle(QString::fromStdString(caption));
  // The saver's blank cursor must not reach the dialog.
  dialog.setCursor(Qt::ArrowCursor);

  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QString::fromStdString(prompt), &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* edit = new QLineEdit(&dialog);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(static_cast<int>(std::min<std::size_t>(secret.size(), 32767)));
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setObjectName("password");
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.setMinimumWidth(320);
  dialog.adjustSize();
  // Centred on the form's monitor: the one the pointer is on.
  const QScreen* screen = overForm ? main->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = overForm && form.IsFullScreen() ? main->geometry() : screen->geometry();
    dialog.move(area.x() + (area.width() - dialog.width()) / 2,
                area.y() + (area.height() - dialog.height()) / 2);
  }
  // Without a window manager nothing else gives the dialog the keyboard.
  QTimer::singleShot(0, &dialog, [&dialog, edit] {
    dialog.activateWindow();
    dialog.raise();
    edit->setFocus();
  });

  const bool accepted = dialog.exec() == QDialog::Accepted;
  const QString typed = edit->text();
  int length = -1;
  if (accepted) {
    QByteArray utf8 = typed.toUtf8();
    if (static_cast<std::size_t>(utf8.size()) <= secret.size()) {
      std::memcpy(secret.data(), utf8.constData(), static_cast<std::size_t>(utf8.size()));
      length = static_cast<int>(utf8.size());
    }
    explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
  }
  WipeShared(typed);
  edit->clear();  // the line's undo history goes with its text
  return length;
}

}  // namespace forms::qt
