/*
 * Builds Qt widgets from tables of ControlSpec and wraps each in a QtControl that reads and sets
 * its state by testing which widget class it holds, so kinds that lack a property return a neutral
 * value and ignore setters. ControlSet owns the wrappers: Build creates them in table order (a
 * parent must come before its children), wires Qt signals to OnClick and OnChange, and links label
 * buddies once the whole table exists. Whenever the event loop wakes, it repaints the dirty part
 * of each image control's canvas. DialogFont picks an installed family for a requested face and
 * pixel height. OwnedDialog serves as a Form shown as a dialog over its owner, and it and QtForm
 * build and find controls through a ControlSet.
 */
#include "platform/forms/qt/controls.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <stdexcept>

#include "platform/forms/qt/form.h"

namespace forms::qt {

namespace {

// Takes the explicit byte count, so a string with embedded NULs converts whole.
QString Text(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// An image control: a bitmap of its own size with a canvas, painted from
// the bitmap.
class ImageBox final : public QWidget {
 public:
  // The bitmap has the control's own size from the table, so canvas coordinates are widget
  // coordinates.
  ImageBox(QWidget* parent, int width, int height) : QWidget(parent), bitmap(width, height, 0xffffffffu) {
    // The bitmap covers the whole widget, so Qt need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  raster::Bitmap bitmap;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // Wraps the bitmap's pixels in place with a row stride of width times 4 bytes; this relies on
    // the bitmap storing rows contiguously as 32-bit pixels.
    const QImage image(reinterpret_cast<const uchar*>(bitmap.Pixels().data()), bitmap.Width(),
                       bitmap.Height(), static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
    // Copies only the damaged rectangle, so a repaint of a small dirty area stays cheap.
    painter.drawImage(event->rect(), image, event->rect());
  }
};

// A label that is a link: it answers a click.
class LinkLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;

 protected:
  // A click counts only when the left button is released over the label, so dragging off it
  // cancels; the base handler still runs afterwards.
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && inside && clicked) clicked();
    QLabel::mouseReleaseEvent(event);
  }
};

}  // namespace

class QtControl final : public Control {
 public:
  // widget_ is a QPointer, so it becomes null if Qt deletes the widget, and every accessor then
  // returns its neutral value.
  QtControl(const ControlSpec& spec, QWidget* widget) : spec_(spec), widget_(widget) {}

  const ControlSpec& Spec() const { return spec_; }
  QWidget* Widget() const { return widget_; }
  // Where children go: a tab's page, or the widget itself.
  QWidget* Container() const { return widget_; }

  bool Checked() const override {
    auto* box = qobject_cast<QCheckBox*>(widget_.data());
    return box && box->isChecked();
  }
  // Signals are blocked so that setting a value from code does not fire OnChange or OnClick
  // through the connections Build makes.
  void SetChecked(bool c) override {
    if (auto* box = qobject_cast<QCheckBox*>(widget_.data())) {
      const QSignalBlocker quiet(box);
      box->setChecked(c);
    }
  }
  int Position() const override {
    if (auto* spin = qobject_cast<QSpinBox*>(widget_.data())) return spin->value();
    if (auto* slider = qobject_cast<QSlider*>(widget_.data())) return slider->value();
    return 0;
  }
  void SetPosition(int p) override {
    if (auto* spin = qobject_cast<QSpinBox*>(widget_.data())) {
      const QSignalBlocker quiet(spin);
      spin->setValue(p);
    } else if (auto* slider = qobject_cast<QSlider*>(widget_.data())) {
      const QSignalBlocker quiet(slider);
      slider->setValue(p);
    }
  }
  int ItemIndex() const override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data())) return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(widget_.data())) return list->currentRow();
    return -1;
  }
  // An index outside the item range clears the selection, e.g. 5 with three items sets -1.
  void SetItemIndex(int i) override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data())) {
      const QSignalBlocker quiet(combo);
      combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(widget_.data())) {
      const QSignalBlocker quiet(list);
      list->setCurrentRow(i >= 0 && i < list->count() ? i : -1);
    }
  }
  // Replacing the items never reports a change; list rows start unchecked and can be checked by
  // the user.
  void SetItems(const std::vector<std::string>& items) override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data())) {
      const QSignalBlocker quiet(combo);
      combo->clear();
      for (const std::string& item : items) combo->addItem(Text(item));
    } else if (auto* list = qobject_cast<QListWidget*>(widget_.data())) {
      const QSignalBlocker quiet(list);
      list->clear();
      for (const std::string& item : items) {
        auto* row = new QListWidgetItem(Text(item), list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Unchecked);
      }
    }
  }
  int ItemCount() const override {
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data())) return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(widget_.data())) return list->count();
    return 0;
  }
  bool ItemChecked(int i) const override {
    auto* list = qobject_cast<QListWidget*>(widget_.data());
    return list && i >= 0 && i < list->count() && list->item(i)->checkState() == Qt::Checked;
  }
  void SetItemChecked(int i, bool c) override {
    auto* list = qobject_cast<QListWidget*>(widget_.data());
    if (!list || i < 0 || i >= list->count()) return;
    const QSignalBlocker quiet(list);
    list->item(i)->setCheckState(c ? Qt::Checked : Qt::Unchecked);
  }
  // isHidden reflects the control's own flag, so a control inside a hidden tab or panel still
  // reads as visible.
  bool Visible() const override { return widget_ && !widget_->isHidden(); }
  void SetVisible(bool v) override {
    if (widget_) widget_->setVisible(v);
  }
  bool Enabled() const override { return widget_ && widget_->isEnabled(); }
  void SetEnabled(bool e) override {
    if (widget_) widget_->setEnabled(e);
  }
  // Kinds without a text property return the last caption set, or the table's caption if none was
  // set.
  std::string Caption() const override {
    if (auto* label = qobject_cast<QLabel*>(widget_.data())) return Utf8(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) return Utf8(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget_.data())) return Utf8(group->title());
    return caption_.empty() ? spec_.caption : caption_;
  }
  void SetCaption(const std::string& utf8) override {
    caption_ = utf8;
    if (auto* label = qobject_cast<QLabel*>(widget_.data())) {
      label->setText(Text(utf8));
      // Only a label without a fixed size in the table is resized to its new text.
      if (spec_.width == 0 || spec_.height == 0) FitToCaption();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) {
      button->setText(Text(utf8));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_.data())) {
      group->setTitle(Text(utf8));
    }
  }
  // The canvas is made on first use over the ImageBox's bitmap and kept, so all drawing lands in
  // the pixels paintEvent shows.
  raster::Canvas& Canvas() override {
    auto* box = dynamic_cast<ImageBox*>(widget_.data());
    if (!box) throw std::logic_error(std::string(spec_.name) + " is no image");
    if (!canvas_) canvas_ = std::make_unique<raster::Canvas>(box->bitmap);
    return *canvas_;
  }

  // A control sized by its caption takes the caption's size, within the
  // width the table allows.
  void FitToCaption() {
    // E.g. a table width of 200 and height of 0 gives width 200 and the widget's preferred height
    // for its caption.
    QSize size = widget_->sizeHint();
    if (spec_.width > 0) size.setWidth(spec_.width);
    if (spec_.height > 0) size.setHeight(spec_.height);
    widget_->resize(size);
  }

  void Present() {
    auto* box = dynamic_cast<ImageBox*>(widget_.data());
    if (!box || !canvas_) return;
    // The dirty area is taken from the canvas before the visibility test.
    const raster::Rect dirty = canvas_->TakeDirty();
    if (dirty.Empty() || !box->isVisible()) return;
    // repaint paints at once instead of queueing an update, so the frame is on screen before
    // control returns to the caller.
    box->repaint(QRect(dirty.left, dirty.top, dirty.Width(), dirty.Height()));
  }

 private:
  ControlSpec spec_;
  QPointer<QWidget> widget_;
  std::string caption_;
  std::unique_ptr<raster::Canvas> canvas_;
};

ControlSet::ControlSet() {
  // Frames drawn on an image reach the screen when the loop next wakes:
  // inside a transition that is its ProcessMessages.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    // The connection is kept so the destructor can cut it; the lambda captures this and would
    // otherwise run after the set is gone.
    awake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { PresentImages(); });
  }
}

ControlSet::~ControlSet() { QObject::disconnect(awake_); }

// Linear search by name; with duplicate names the first control built wins, including controls
// from earlier Build calls.
Control* ControlSet::Find(std::string_view name) {
  for (auto& c : controls_) {
    if (c->Spec().name == name) return c.get();
  }
  return nullptr;
}

void ControlSet::PresentImages() {
  for (auto& c : controls_) {
    if (c->Spec().kind == ControlKind::Image) c->Present();
  }
}

void ControlSet::Build(QWidget& root, std::span<const ControlSpec> specs) {
  // The handler is read when the signal fires and copied before the call, so handlers set after
  // Build still run, and one that replaces itself stays alive until it returns; signal arguments
  // are ignored.
  const auto wire = [](QtControl* control, auto* sender, auto signal, bool click) {
    QObject::connect(sender, signal, [control, click](auto&&...) {
      auto& handler = click ? control->OnClick : control->OnChange;
      if (auto fn = handler) fn();
    });
  };
  // Buddies are linked after the loop, so a label may name a control that comes later in the
  // table.
  std::vector<std::pair<QLabel*, std::string>> buddies;
  for (const ControlSpec& spec : specs) {
    QWidget* parent = &root;
    QtControl* parentControl = nullptr;
    if (*spec.parent) {
      // The parent must be an earlier entry (or one from an earlier Build), otherwise this throws.
      parentControl = static_cast<QtControl*>(Find(spec.parent));
      if (!parentControl) throw std::logic_error(std::string("no parent ") + spec.parent);
      parent = parentControl->Container();
    }
    const QString caption = Text(spec.caption);
    QWidget* widget = nullptr;
    switch (spec.kind) {
      case ControlKind::Panel: {
        auto* panel = new QWidget(parent);
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Window);
        widget = panel;
        break;
      }
      case ControlKind::PageControl: {
        auto* tabs = new QTabWidget(parent);
        tabs->setUsesScrollButtons(false);
        tabs->tabBar()->setExpanding(false);
        tabs->setStyleSheet("QTabBar::tab { min-width: 70px; min-height: 20px; }");
        widget = tabs;
        break;
      }
      case ControlKind::TabSheet: {
        auto* tabs = qobject_cast<QTabWidget*>(parent);
        if (!tabs) throw std::logic_error(std::string(spec.name) + " is not on a page control");
        // A tab page is made without a parent; addTab reparents it into the tab widget, which also
        // sets its size.
        widget = new QWidget();
        tabs->addTab(widget, caption);
        break;
      }
      case ControlKind::GroupBox: widget = new QGroupBox(caption, parent); break;
      case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        label->setWordWrap(spec.flags & kWordWrap);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (*spec.buddy) buddies.emplace_back(label, spec.buddy);
        widget = label;
        break;
      }
      case ControlKind::LinkLabel: {
        auto* link = new LinkLabel(caption, parent);
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        link->setPalette(palette);
        link->setCursor(Qt::PointingHandCursor);
        widget = link;
        break;
      }
      case ControlKind::Button: {
        auto* button = new QPushButton(caption, parent);
        button->setAutoDefault(false);
        button->setDefault(spec.flags & kDefaultButton);
        widget = button;
        break;
      }
      case ControlKind::CheckBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setChecked(spec.value != 0);
        widget = box;
        break;
      }
      case ControlKind::SpinEdit: {
        auto* spin = new QSpinBox(parent);
        spin->setRange(spec.min, spec.max);
        spin->setValue(spec.value);
        widget = spin;
        break;
      }
      case ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        // Items come from spec.items split at newlines, and only when the spec's caption is empty.
        for (const QString& item : caption.isEmpty() ? Text(spec.items).split('\n') : QStringList()) {
          combo->addItem(item);
        }
        combo->setCurrentIndex(spec.value);
        widget = combo;
        break;
      }
      case ControlKind::TrackBar: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(spec.min, spec.max);
        slider->setValue(spec.value);
        slider->setPageStep(1);
        slider->setSingleStep(1);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
        widget = slider;
        break;
      }
      case ControlKind::CheckListBox: {
        auto* list = new QListWidget(parent);
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        widget = list;
        break;
      }
      case ControlKind::Bevel: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = frame;
        break;
      }
      case ControlKind::Image: widget = new ImageBox(parent, spec.width, spec.height); break;
    }
    if (spec.fontHeight > 0 || (spec.flags & kBold) || *spec.fontName) {
      // A named family goes through DialogFont; otherwise the widget's inherited font is kept and
      // only its pixel height replaced.
      QFont font = *spec.fontName ? DialogFont(spec.fontName, spec.fontHeight) : widget->font();
      if (spec.fontHeight > 0 && !*spec.fontName) font.setPixelSize(spec.fontHeight);
      // Bold is set from the flag either way, so it also turns off a bold inherited from the
      // parent.
      font.setBold(spec.flags & kBold);
      if (spec.kind == ControlKind::LinkLabel) font.setUnderline(true);
      widget->setFont(font);
    }
    auto control = std::make_unique<QtControl>(spec, widget);
    QtControl* c = control.get();
    controls_.push_back(std::move(control));
    // Tab pages skip placement because the page control lays them out.
    if (spec.kind != ControlKind::TabSheet) {
      widget->move(spec.left, spec.top);
      if (spec.width > 0 && spec.height > 0) {
        widget->resize(spec.width, spec.height);
      } else {
        c->FitToCaption();
      }
    }
    if (spec.flags & kHidden) widget->hide();

    // Check boxes are QAbstractButtons too, so toggling one fires OnClick rather than OnChange.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      wire(c, button, &QAbstractButton::clicked, true);
    }
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) wire(c, spin, &QSpinBox::valueChanged, false);
    if (auto* slider = qobject_cast<QSlider*>(widget)) wire(c, slider, &QSlider::valueChanged, false);
    // activated fires only on a user's choice, not when the index is set from code.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) wire(c, combo, &QComboBox::activated, false);
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
      wire(c, list, &QListWidget::itemClicked, true);
      // In a check list, a click on a row reports OnClick and a move of the current row reports
      // OnChange.
      wire(c, list, &QListWidget::currentRowChanged, false);
    }
    if (auto* link = dynamic_cast<LinkLabel*>(widget)) {
      link->clicked = [c] {
        if (auto fn = c->OnClick) fn();
      };
    }
    // Enter and Esc press the default and cancel buttons wherever the focus is.
    if (spec.kind == ControlKind::Button && (spec.flags & (kDefaultButton | kCancelButton))) {
      auto* button = static_cast<QPushButton*>(widget);
      std::vector<QKeySequence> keys;
      if (spec.flags & kDefaultButton) {
        // Both the main Return key and the keypad Enter press the default button.
        keys.insert(keys.end(), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
      }
      if (spec.flags & kCancelButton) keys.emplace_back(Qt::Key_Escape);
      for (const QKeySequence& key : keys) {
        // A shortcut on the root in window context works whichever child has focus; using the
        // button as context object ends the connection when the button is deleted.
        auto* shortcut = new QShortcut(key, &root);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
          // A hidden or disabled button ignores its key, so Esc does nothing while the cancel
          // button is unavailable.
          if (button->isVisible() && button->isEnabled()) button->click();
        });
      }
    }
  }
  for (auto& [label, buddy] : buddies) {
    if (auto* target = static_cast<QtControl*>(Find(buddy))) label->setBuddy(target->Widget());
  }
}

// Tries the requested family, then any alias, by exact name in the installed list; failing both,
// it sets a list of substitutes Qt searches in order.
QFont DialogFont(const std::string& family, int pixelHeight) {
  const QStringList installed = QFontDatabase::families();
  QFont font;
  // Clamped to at least 1 pixel, e.g. a height of 0 becomes 1, because Qt rejects pixel sizes
  // below 1.
  font.setPixelSize(std::max(1, pixelHeight));
  // A font may be listed under its English name only.
  QStringList wanted{Text(family)};
  // For this one family two Latin-named families are also tried, in that order.
  if (family == "宋体")
    wanted << "SimSun"
           << "NSimSun";
  for (const QString& name : wanted) {
    if (installed.contains(name)) {
      font.setFamily(name);
      return font;
    }
  }
  // Noto Sans CJK at the same pixel height keeps every caption whole in
  // the places the control tables give (the panel's screenshots show it).
  QStringList fallback;
  if (family == "Tahoma") fallback << "DejaVu Sans";
  for (const char* cjk : {"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP", "WenQuanYi Zen Hei"}) {
    if (installed.contains(cjk)) fallback << cjk;
  }
  // Without any substitute installed the font keeps the default family at the requested pixel
  // height.
  if (!fallback.isEmpty()) font.setFamilies(fallback);
  return font;
}

namespace {

// The about box's kind of window: a dialog over its owner, modal.
class OwnedDialog;

class DialogWidget final : public QDialog {
 public:
  DialogWidget(QWidget* owner, OwnedDialog& form) : QDialog(owner), form_(form) {}

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  OwnedDialog& form_;
};

class OwnedDialog final : public Form {
 public:
  // The Form owns the QDialog through widget_, while the owner widget is its Qt parent so it
  // stacks and centers over that window.
  explicit OwnedDialog(QWidget* owner) : widget_(std::make_unique<DialogWidget>(owner, *this)) {
    widget_->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  }
  // Controls are released first, while the dialog widget they point into still exists.
  ~OwnedDialog() override { controls_.reset(); }

  void SetCaption(const std::string& utf8) override { widget_->setWindowTitle(Text(utf8)); }
  void SetColor(raster::COLORREF) override {}
  raster::Rect ClientRect() const override { return {0, 0, widget_->width(), widget_->height()}; }
  int Width() const override { return widget_->frameGeometry().width(); }
  raster::Canvas& ImageCanvas() override { throw std::logic_error("the dialog has no image"); }
  void SetStretchedPicture(const raster::Bitmap&) override {}
  void EmbedInto(std::uint64_t, const raster::Rect&, bool) override {
    throw std::logic_error("a dialog stays a dialog");
  }
  void MakeFullScreen() override { throw std::logic_error("a dialog stays a dialog"); }
  void MakeDialog(int w, int h) override {
    widget_->setFixedSize(w, h);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // Centers in the primary screen's usable area, e.g. a 1920 by 1040 area at the origin and a
      // 400 by 300 dialog gives (760, 370).
      widget_->move(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
    }
  }
  void SetToolWindowStyle() override {}
  void Show() override {
    if (OnShow) OnShow();
    widget_->show();
  }
  void Hide() override {
    // OnHide fires only when the dialog was actually shown, so hiding twice reports once.
    if (widget_->isVisible() && OnHide) OnHide();
    widget_->hide();
  }
  void Close() override {
    // closing_ stops re-entry: done(0) can bring back a reject or close event, which calls Close
    // again and now returns at once.
    if (closing_) return;
    closing_ = true;
    if (OnClose) OnClose();
    // done(0) hides the dialog and ends a running exec with result 0.
    widget_->done(0);
    closing_ = false;
  }
  void SetFont(const std::string& family, int pixelHeight) override {
    widget_->setFont(DialogFont(family, pixelHeight));
  }
  void CreateControls(std::span<const ControlSpec> specs) override {
    if (!controls_) controls_ = std::make_unique<ControlSet>();
    controls_->Build(*widget_, specs);
  }
  Control* FindControl(std::string_view name) override { return controls_ ? controls_->Find(name) : nullptr; }
  std::unique_ptr<Form> CreateOwnedForm() override { return CreateOwnedDialog(widget_.get()); }
  // exec runs a nested event loop and returns only when Close calls done.
  void ShowModal() override {
    if (OnShow) OnShow();
    widget_->exec();
  }
  QWidget* Widget() { return widget_.get(); }

 private:
  std::unique_ptr<DialogWidget> widget_;
  std::unique_ptr<ControlSet> controls_;
  bool closing_ = false;
};

// Esc and other rejections go through Close, so OnClose runs before the dialog hides.
void DialogWidget::reject() { form_.Close(); }

void DialogWidget::closeEvent(QCloseEvent* event) {
  // Ignoring the event leaves the actual closing to Close's done(0) rather than to Qt's default
  // handling.
  event->ignore();
  form_.Close();
}

}  // namespace

std::unique_ptr<Form> CreateOwnedDialog(QWidget* owner) { return std::make_unique<OwnedDialog>(owner); }

// The main form's share of controls.
void QtForm::SetFont(const std::string& family, int pixelHeight) {
  widget_->setFont(DialogFont(family, pixelHeight));
}

void ControlSetDeleter::operator()(ControlSet* controls) const { delete controls; }

// Repeated calls add to the same set, so later tables can name parents and buddies made by earlier
// ones.
void QtForm::CreateControls(std::span<const ControlSpec> specs) {
  if (!controls_) controls_.reset(new ControlSet);
  controls_->Build(*widget_, specs);
}

Control* QtForm::FindControl(std::string_view name) { return controls_ ? controls_->Find(name) : nullptr; }

// The dialog's Qt parent is this form's widget, so it opens over the form.
std::unique_ptr<Form> QtForm::CreateOwnedForm() { return CreateOwnedDialog(widget_.get()); }

}  // namespace forms::qt
