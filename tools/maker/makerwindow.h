// The maker's one window: the picture list on the left, the saver's
// settings in pages on the right, the save's progress at the bottom.
#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QListWidget>
#include <QMainWindow>
#include <QString>
#include <atomic>
#include <memory>

#include "platform/gdi/gdi.h"
#include "tools/maker/document.h"
#include "tools/maker/thumbnails.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace media {
class MediaPlayer;
}

namespace maker {

class EffectPreview;
class ShowPreview;

// Where saves get their players: ours (beside the maker, in the build tree,
// or installed) and the Windows one when this system has it.
struct Players {
  std::string Linux;    // empty when none is found
  std::string Windows;  // empty when none is found
  std::string LinuxProblem;
};
Players FindPlayers();

// The picture list: files and folders dropped from outside are added where
// they fall, its own items dragged are moved there; either way the window
// hears it and the document changes, the list is then drawn again from it.
class PictureList : public QListWidget {
  Q_OBJECT
 public:
  explicit PictureList(QWidget* parent = nullptr);

 signals:
  void FilesDropped(const QStringList& paths, int row);
  void RowsMoved(const std::vector<int>& rows, int to);
  void DeletePressed();

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int RowAt(const QPoint& pos) const;
};

class MakerWindow : public QMainWindow {
  Q_OBJECT
 public:
  MakerWindow();
  ~MakerWindow() override;
  // From the command line: a saver is opened, pictures and folders added.
  void Load(const QStringList& args);
  bool Modified() const { return isWindowModified(); }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  // Menu and keys.
  void actNewTriggered();
  void actOpenTriggered();
  bool actSaveTriggered();
  bool actSaveAsTriggered();
  void actAddPicturesTriggered();
  void actRemoveTriggered();
  void actFullScreenTriggered();

  // The pages.
  QWidget* MakeTextsPage();
  QWidget* MakeShowPage();
  QWidget* MakeEffectsPage();
  QWidget* MakeBackgroundPage();
  QWidget* MakeMusicPage();
  QWidget* MakePreviewPage();

  // The document into the controls, after Open or New.
  void FillControls();
  void RefillPictures();
  void RefillMelodies();
  void UpdatePictureCount();
  void UpdatePictureItem(QListWidgetItem* item, const QString& path);
  void ThumbnailReady(const QString& path, const Thumbnail& t);
  void AddPictures(const QStringList& paths, int row);
  void TextEdited(TextField field, const QString& text);
  void MarkFlaws(QWidget* editor, QLabel* note, const QString& text);
  void UpdateSwatch();
  void UpdatePreviewImage();
  void UpdateColourButton(QPushButton* button, gdi::COLORREF colour);
  void lbEffectsCurrentRowChanged(int row);
  void btnPlayMelodyClick();
  void btnShowClick();

  void Changed();
  void UpdateTitle();
  bool MaybeSave();
  bool OpenSaver(const QString& path);
  bool SaveTo(const QString& path, bool windows);
  void SaveFinished();
  void OpenFinished();
  void ShowError(const QString& message);
  QString LastFolder() const;
  void RememberFolder(const QString& fileOrFolder);
  // A saver of the current state without checks, written on a worker for
  // the pane or for the real player full screen; ShowPrepared starts it.
  void PrepareShow(bool fullScreen);
  void ShowPrepared();

  std::unique_ptr<SaverDocument> doc_;
  Players players_;
  QString file_;  // where Save writes; empty until saved or opened
  bool fileIsWindows_ = false;
  bool filling_ = false;  // controls being set from the document

  ThumbnailLoader* thumbnails_;
  QHash<QString, Thumbnail> thumbCache_;
  QSet<QString> requested_;  // asked for, not answered yet
  // The list's items by their file, for the answers (a file may be in twice).
  QMultiHash<QString, QListWidgetItem*> itemsByPath_;
  EffectPreview* effectPreview_;
  ShowPreview* showPreview_;
  std::unique_ptr<media::MediaPlayer> music_;

  PictureList* lvPictures_;
  QLabel* lbPictureCount_;
  QTabWidget* pages_;
  QLineEdit* edTexts_[kTextFields] = {};
  QPlainTextEdit* edAbout_ = nullptr;
  QLabel* lbTextNotes_[kTextFields] = {};
  QSpinBox* edSeconds_;
  QComboBox* cbxOrder_;
  QComboBox* cbxFit_;
  QCheckBox* cbDesktop_;
  QSlider* tbSpeed_;
  QListWidget* lbEffects_;
  QLabel* imgEffect_;
  QRadioButton* rbGradient_;
  QRadioButton* rbTile_;
  QSpinBox* edStyle_;
  QPushButton* btnColour1_;
  QPushButton* btnColour2_;
  QPushButton* btnTile_;
  QLabel* imgSwatch_;
  QListWidget* lbMelodies_;
  QCheckBox* cbLoop_;
  QCheckBox* cbShuffle_;
  QCheckBox* cbMute_;
  QLabel* imgPreview_;
  QLabel* lbPreviewSource_;
  QLabel* imgShow_;
  QPushButton* btnShow_;
  QFutureWatcher<QString>* scratchWatcher_;
  QString scratchPath_;
  bool scratchFullScreen_ = false;

  QAction* actSave_;
  QAction* actSaveAs_;
  QWidget* saveBar_;
  QProgressBar* pbSave_;
  QLabel* lbError_;
  QLabel* lbWork_;
  QFutureWatcher<QString>* saveWatcher_;
  QFutureWatcher<QString>* openWatcher_;
  std::unique_ptr<SaverDocument> opening_;  // read on a worker, then doc_
  QString openingPath_;
  std::atomic<bool> cancelSave_{false};
  QString savingTo_;
  bool savingWindows_ = false;
  bool changedDuringSave_ = false;
};

}  // namespace maker
