// The maker's window in Qt 6 Widgets: the picture list on the left, the
// saver's settings in pages on the right, the save's progress at the
// bottom. Widgets only; what they mean is the maker's business.
#include "tools/maker/makerform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace makerform {
namespace {

// Converts between the maker's UTF-8 std::string and QString, in both directions; every text
// crossing from the maker into a widget, or back, goes through Q or S.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& text) { return text.toStdString(); }

// An empty bitmap gives a null QImage. Otherwise the rows are read from Row(0) onward as 32-bit
// pixels with a stride of Width*4 bytes, so they must lie top-down and contiguous. For example, a
// 160x120 bitmap is read as 120 rows of 640 bytes. copy() detaches the result, so it no longer
// points into the bitmap's memory.
QImage ToImage(const raster::Bitmap& b) {
  if (b.Width() <= 0 || b.Height() <= 0) return QImage();
  return QImage(reinterpret_cast<const uchar*>(b.Row(0)), b.Width(), b.Height(),
                static_cast<qsizetype>(b.Width()) * 4, QImage::Format_RGB32)
      .copy();
}

// Red is taken from the low byte, green from the next, blue from the third. For example,
// 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor ColourOf(raster::COLORREF c) { return QColor(c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff); }

// The list's icons are drawn at the thumbnail's own size.
const QSize kThumbnailSize(kThumbnailWidth, kThumbnailHeight);
// Each grid cell is the thumbnail plus 44 pixels each way. The delegate's hint, kCaptionWidth+8,
// is the thumbnail width plus 40, so an item fits inside its cell.
const QSize kThumbnailGrid = kThumbnailSize + QSize(44, 44);
// A caption's lines are cut to this width, in the middle, to keep the
// extension and the size in sight.
constexpr int kCaptionWidth = kThumbnailWidth + 32;

// Every item of the picture list is the thumbnail box and two lines,
// whichever item the list measures first.
class ThumbnailDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The index is ignored, so every item reports the same size, as the list's uniform item sizes
  // expect. The height is the thumbnail, two caption lines at the font's line spacing, and 10
  // pixels.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(kCaptionWidth + 8, kThumbnailHeight + 2 * option.fontMetrics.lineSpacing() + 10);
  }
};

// The picture list: files and folders dropped from outside are reported
// with the row they fall on, its own items dragged likewise; the maker then
// sets the list again from what it holds.
class PictureList : public QListWidget {
 public:
  // Set by QtMakerForm's constructor. Each is called only when set: the files dropped from outside
  // and their target row.
  std::function<void(const std::vector<std::string>&, int)> FilesDropped;
  // The list's own selected rows and the row they were dropped on.
  std::function<void(const std::vector<int>&, int)> RowsMoved;
  // Delete pressed with no modifier while the list has the focus.
  std::function<void()> DeletePressed;

  // Wrapping icon mode that snaps items to the grid. Extended selection allows several pictures at
  // once. Drags go both in and out, with move as the proposed action.
  PictureList() {
    setViewMode(QListView::IconMode);
    setIconSize(kThumbnailSize);
    setGridSize(kThumbnailGrid);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Snap);
    setWrapping(true);
    setUniformItemSizes(true);
    setItemDelegate(new ThumbnailDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
  }

  // The label's lines, each cut to the caption's width.
  QString Caption(const std::string& label) const {
    // The label may hold several lines. Each is elided in the middle to kCaptionWidth pixels in
    // the list's font, and then they are joined again.
    QStringList lines = Q(label).split('\n');
    for (QString& line : lines) line = fontMetrics().elidedText(line, Qt::ElideMiddle, kCaptionWidth);
    return lines.join('\n');
  }

  // Rows in the order the selection model lists them, which need not be sorted. The result is
  // empty when nothing is selected.
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.push_back(i.row());
    return rows;
  }

 protected:
  // Enter and move share one test. Drags that neither come from this list nor carry URLs are
  // ignored, so no drop is offered for them.
  void dragEnterEvent(QDragEnterEvent* e) override { Accept(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { Accept(e); }

  // The target row is worked out from the drop point before anything else, for both kinds of drop.
  void dropEvent(QDropEvent* e) override {
    const int row = RowAt(e->position().toPoint());
    // A copy as far as the view knows: the list is set again from the
    // maker, and a move would make the view delete rows itself.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // An internal drag reports the current selection and the target row; its mime data is not
    // read.
    if (e->source() == this) {
      if (RowsMoved) RowsMoved(SelectedRows(), row);
      return;
    }
    // Only local file URLs are kept. If a drop holds none, nothing is reported.
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls()) {
      if (url.isLocalFile()) paths.push_back(S(url.toLocalFile()));
    }
    if (!paths.empty() && FilesDropped) FilesDropped(paths, row);
  }

  // Only an unmodified Delete is taken here, and it is not passed on. Every other key,
  // Shift+Delete included, goes to QListWidget's own handling.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
      if (DeletePressed) DeletePressed();
      return;
    }
    QListWidget::keyPressEvent(e);
  }

 private:
  // Written as a template because enter and move events both offer source, mimeData and
  // acceptProposedAction.
  template <typename Event>
  void Accept(Event* e) {
    if (e->source() == this || e->mimeData()->hasUrls()) {
      e->acceptProposedAction();
    } else {
      e->ignore();
    }
  }

  // A point on no item gives count(), so a drop on empty space appends. For example, a drop on the
  // right half of row 3 gives 4, and on its left half gives 3.
  int RowAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return count();
    // The right half of an item puts the drop after it.
    const QRect r = visualRect(index);
    return pos.x() > r.center().x() ? index.row() + 1 : index.row();
  }
};

// One line of text, cut with an ellipsis where the window is too narrow
// for it (the whole of it in the tip): a long message never makes the
// window taller or wider.
class ElidedLabel : public QLabel {
 public:
  // An ignored horizontal policy lets the layout give the label less width than its text needs;
  // Elide then fits the text to what it gets.
  ElidedLabel() { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }
  // The full text is kept to elide again on every resize. The tooltip always has the whole
  // message.
  void SetFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    Elide();
  }

 protected:
  // The base class resizes first, so contentsRect is the new size when Elide measures it.
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    Elide();
  }

 private:
  // Newlines become spaces so the message stays on one line. The width is held at zero or more for
  // elidedText.
  void Elide() {
    QString line = full_;
    line.replace('\n', ' ');
    setText(fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, contentsRect().width())));
  }
  QString full_;
};

// A page in a scroll area, so that a small screen still reaches all of it.
QScrollArea* Scrolled(QWidget* page) {
  // Resizable, so the page is stretched to the area's width and scrolls only when it is taller or
  // wider than the room it gets.
  auto* area = new QScrollArea;
  area->setWidget(page);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  // The page's first field takes the focus when the page is shown, not the area.
  area->setFocusPolicy(Qt::NoFocus);
  return area;
}

// Runs a file dialog with its columns wide enough for the dates and types.
QStringList RunFileDialog(QFileDialog& dialog, QString* selectedFilter = nullptr) {
  // The column sizes are set only when the dialog has a child tree view of that name. Otherwise
  // they are left as they are. The name column stretches and every other column fits its contents.
  if (auto* tree = dialog.findChild<QTreeView*>("treeView")) {
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  // The dialog is grown to at least 860x480 and never shrunk.
  dialog.resize(std::max(dialog.width(), 860), std::max(dialog.height(), 480));
  // On cancel, the result is an empty list and selectedFilter is left untouched.
  if (dialog.exec() != QDialog::Accepted) return {};
  if (selectedFilter != nullptr) *selectedFilter = dialog.selectedNameFilter();
  return dialog.selectedFiles();
}

// Calls an event if the maker set it.
template <typename Event, typename... Args>
void Raise(const Event& event, Args&&... args) {
  // Arguments are forwarded unchanged; an empty std::function is skipped rather than called.
  if (event) event(std::forward<Args>(args)...);
}

// The application object, a base made before the window and gone after it.
class ApplicationOwner {
 protected:
  // As the first base, this is built before QMainWindow, which needs a QApplication, and destroyed
  // after it. The organisation and application names also decide where every QSettings() in this
  // file reads and writes.
  ApplicationOwner(int& argc, char** argv, const std::string& version)
      : application_(std::make_unique<QApplication>(argc, argv)) {
    QApplication::setOrganizationName("slidesaver");
    QApplication::setApplicationName("slidesaver-maker");
    QApplication::setApplicationVersion(Q(version));
    QApplication::setWindowIcon(QIcon::fromTheme("slidesaver-maker"));
  }

 private:
  std::unique_ptr<QApplication> application_;
};

// The MakerForm the maker drives. User actions reach the maker through the On callbacks via Raise.
// Most Set methods block the widget's signals while they write, so the maker's own updates do not
// come back as edits.
class QtMakerForm : private ApplicationOwner, public QMainWindow, public MakerForm {
 public:
  // Argc is taken by reference because the QApplication it builds keeps argc and argv, which must
  // outlive the form.
  QtMakerForm(int& argc, char** argv, const std::string& version);

  void Show() override { show(); }
  void SetDocumentName(const std::string& name, bool modified) override {
    setWindowTitle(Q(name) + "[*] - slidesaver-maker");
    setWindowModified(modified);
  }
  int Run() override { return QApplication::exec(); }
  // quitting_ makes the close that follows skip OnCloseQuery, so a quit the maker asks for is not
  // questioned again.
  void Quit() override {
    quitting_ = true;
    QApplication::quit();
  }
  // The call is queued to this window's event loop, so fn runs later on the GUI thread. This is
  // how workers hand results back.
  void Post(std::function<void()> fn) override {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
  }
  // Keeps handling events, including posted calls, while it waits. Each pass blocks for at most 50
  // ms before done is checked again.
  void WaitUntil(const std::function<bool()>& done) override {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  // Filled in the constructor from QApplication::arguments(), without the program name at index 0.
  std::vector<std::string> Arguments() const override { return arguments_; }
  // The primary screen's size in pixels, or 1920x1080 when there is no screen or it reports an
  // empty size. MakePreviewPage divides by the x it returns.
  raster::Point ScreenSize() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen != nullptr ? screen->size() : QSize();
    return size.isValid() && !size.isEmpty() ? raster::Point{size.width(), size.height()}
                                             : raster::Point{1920, 1080};
  }

  void SetPictures(const std::vector<ListItem>& items) override;
  void SetPictureThumbnail(int row, const raster::Bitmap& thumbnail, bool warned, const ListItem& item) override;
  std::vector<int> SelectedPictures() const override { return lvPictures_->SelectedRows(); }
  // Rows past the end are skipped. The current row moves to first without touching the selection,
  // so with a count of 0 nothing is selected but the current row still moves.
  void SelectPictures(int first, int count) override {
    lvPictures_->clearSelection();
    for (int i = 0; i < count; ++i) {
      if (QListWidgetItem* item = lvPictures_->item(first + i)) item->setSelected(true);
    }
    lvPictures_->setCurrentRow(first, QItemSelectionModel::NoUpdate);
  }
  void SetPictureCount(const std::string& text) override { lbPictureCount_->setText(Q(text)); }

  // For the about field, the blocker is what keeps textChanged from raising OnTextEdited. Line
  // edits emit textEdited only for typing, not for setText.
  void SetText(int field, const std::string& utf8) override {
    const QSignalBlocker block(Editor(field));
    if (field == kAboutField) {
      edAbout_->setPlainText(Q(utf8));
    } else {
      edTexts_[field]->setText(Q(utf8));
    }
  }
  void MarkText(int field, const std::vector<TextMark>& marks, const std::string& refusedNote,
                const std::string& standInNote) override;

  void SetValue(Value which, int value) override;
  // Only spin boxes and sliders take a range; combo boxes and check boxes ignore it. values_.at
  // throws std::out_of_range for a Value no page registered.
  void SetValueRange(Value which, int min, int max) override {
    const QSignalBlocker block(values_.at(which));
    if (auto* spin = qobject_cast<QSpinBox*>(values_.at(which))) spin->setRange(min, max);
    if (auto* slider = qobject_cast<QSlider*>(values_.at(which))) slider->setRange(min, max);
  }
  // Every effect becomes a checkable, unchecked row. SetEffectChecks then sets the states, and
  // neither call raises OnEffectChecked.
  void SetEffects(const std::vector<std::string>& captions) override {
    const QSignalBlocker block(lbEffects_);
    lbEffects_->clear();
    for (const std::string& caption : captions) {
      auto* item = new QListWidgetItem(Q(caption), lbEffects_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  // Stops at the shorter of the list and the vector. Entry i sets row i, while the events report
  // that row as i+1.
  void SetEffectChecks(const std::vector<bool>& checked) override {
    const QSignalBlocker block(lbEffects_);
    for (int i = 0; i < lbEffects_->count() && i < static_cast<int>(checked.size()); ++i) {
      lbEffects_->item(i)->setCheckState(checked[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
  }
  void SetEffectFrame(const raster::Bitmap& frame) override {
    imgEffect_->setPixmap(QPixmap::fromImage(ToImage(frame)));
  }
  // Both radio buttons are blocked, because checking one unchecks the other and each would
  // otherwise raise its Chosen event. Tiling disables the style and the second colour; the first
  // colour button stays enabled.
  void SetBackground(bool tiled, const std::string& tileName) override {
    const QSignalBlocker a(rbGradient_), b(rbTile_);
    (tiled ? rbTile_ : rbGradient_)->setChecked(true);
    btnTile_->setText(tiled ? Q(tileName) : QString("Choose picture..."));
    edStyle_->setEnabled(!tiled);
    btnColour2_->setEnabled(!tiled);
  }
  void SetGradientColours(raster::COLORREF from, raster::COLORREF to) override {
    ColourButton(btnColour1_, from);
    ColourButton(btnColour2_, to);
  }
  // A zero-width bitmap clears the label instead of showing an empty pixmap.
  void SetSwatch(const raster::Bitmap& swatch) override {
    if (swatch.Width() > 0) {
      imgSwatch_->setPixmap(QPixmap::fromImage(ToImage(swatch)));
    } else {
      imgSwatch_->clear();
    }
  }
  void SetMelodies(const std::vector<ListItem>& items, int current) override;
  // Returns -1 when the list has no current row.
  int CurrentMelody() const override { return lbMelodies_->currentRow(); }
  void SetPreview(const raster::Bitmap& preview, const std::string& source) override {
    if (preview.Width() > 0) {
      imgPreview_->setPixmap(QPixmap::fromImage(ToImage(preview)));
    } else {
      imgPreview_->clear();
    }
    lbPreviewSource_->setText(Q(source));
  }
  // The tab widget holds the scroll areas, so the test compares against previewTab_, the wrapper,
  // not previewPage_.
  bool PreviewPageShown() const override { return pages_->currentWidget() == previewTab_; }
  void SetShowFrame(const raster::Bitmap& frame) override {
    imgShow_->setPixmap(QPixmap::fromImage(ToImage(frame)));
  }
  void SetShowPlaying(bool playing) override { btnShow_->setText(playing ? "Stop" : "Play"); }
  // The fixed size set in MakePreviewPage, read from the label itself.
  raster::Point ShowPaneSize() const override { return {imgShow_->width(), imgShow_->height()}; }

  // The bar starts at 0 of 1000. Save and Save as stay disabled until HideProgress, so a second
  // save cannot be started from the menu.
  void ShowProgress(const std::string& caption) override {
    lbWork_->setText(Q(caption));
    pbSave_->setValue(0);
    saveBar_->show();
    actSave_->setEnabled(false);
    actSaveAs_->setEnabled(false);
  }
  // perMille fits the bar's 0 to 1000 range directly.
  void SetProgress(int perMille) override { pbSave_->setValue(perMille); }
  void HideProgress() override {
    saveBar_->hide();
    actSave_->setEnabled(true);
    actSaveAs_->setEnabled(true);
  }
  // An empty message leaves the label empty; the window's size never changes for it.
  void ShowError(const std::string& message) override { lbError_->SetFullText(Q(message)); }
  // An empty message clears the status bar. Otherwise the message shows for the given
  // milliseconds, and 0 keeps it until it is replaced.
  void ShowStatus(const std::string& message, int milliseconds) override {
    if (message.empty()) {
      statusBar()->clearMessage();
    } else {
      statusBar()->showMessage(Q(message), milliseconds);
    }
  }
  void Warn(const std::string& message) override {
    QMessageBox::warning(this, "slidesaver-maker", Q(message));
  }
  // Any answer other than Save or Discard, Escape included, counts as Cancel.
  UnsavedAnswer AskAboutUnsaved() override {
    const auto answer = QMessageBox::question(this, "slidesaver-maker",
                                              "The saver has changes that are not saved. Save them?",
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save) return UnsavedAnswer::Save;
    return answer == QMessageBox::Discard ? UnsavedAnswer::Discard : UnsavedAnswer::Cancel;
  }
  // True only when the leave-out button itself was clicked. Cancel, Escape or closing the box give
  // false.
  bool AskAboutRefused(const std::string& message) override {
    QMessageBox box(QMessageBox::Warning, "slidesaver-maker", Q(message), QMessageBox::NoButton, this);
    QPushButton* leaveOut = box.addButton("Leave them out and save", QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(leaveOut);
    box.exec();
    return box.clickedButton() == leaveOut;
  }

  std::vector<std::string> ChooseFiles(FileChoice what) override;
  std::string ChooseSaveFile(const std::string& current, bool windowsAllowed, bool& windows) override;
  // A cancelled dialog gives an invalid colour and so nullopt. Any alpha the dialog offers is
  // dropped.
  std::optional<raster::COLORREF> ChooseColour(raster::COLORREF initial, const std::string& caption) override {
    const QColor chosen = QColorDialog::getColor(ColourOf(initial), this, Q(caption));
    if (!chosen.isValid()) return std::nullopt;
    return raster::RGB(chosen.red(), chosen.green(), chosen.blue());
  }
  // A folder is stored as itself and a file by the folder holding it, both made absolute.
  // LastFolder reads the same key.
  void RememberFolder(const std::string& fileOrFolder) override {
    const QFileInfo info(Q(fileOrFolder));
    QSettings().setValue("lastFolder", info.isDir() ? info.absoluteFilePath() : info.absolutePath());
  }

 protected:
  // Unless Quit started this close, the maker is asked first and a false answer keeps the window
  // open. The geometry is saved only when the close goes ahead, and the constructor restores it.
  void closeEvent(QCloseEvent* e) override {
    if (!quitting_ && OnCloseQuery && !OnCloseQuery()) {
      e->ignore();
      return;
    }
    QSettings().setValue("window/geometry", saveGeometry());
    e->accept();
  }

 private:
  QWidget* MakeTextsPage();
  QWidget* MakeShowPage();
  QWidget* MakeEffectsPage();
  QWidget* MakeBackgroundPage();
  QWidget* MakeMusicPage();
  QWidget* MakePreviewPage();
  // The about field lives in edAbout_; every other field is the line edit at its index.
  QWidget* Editor(int field) const {
    return field == kAboutField ? static_cast<QWidget*>(edAbout_) : edTexts_[field];
  }
  // Falls back to the home folder before anything has been remembered.
  QString LastFolder() const { return QSettings().value("lastFolder", QDir::homePath()).toString(); }
  // The button's icon is a 16x16 square of the colour; its text is left alone.
  static void ColourButton(QPushButton* button, raster::COLORREF colour) {
    QPixmap swatch(16, 16);
    swatch.fill(ColourOf(colour));
    button->setIcon(QIcon(swatch));
  }

  std::vector<std::string> arguments_;
  bool quitting_ = false;

  QAction* actSave_;
  QAction* actSaveAs_;
  PictureList* lvPictures_;
  QLabel* lbPictureCount_;
  QTabWidget* pages_;
  // Indexed by field number. The entry at kAboutField stays null because that field is edAbout_.
  QLineEdit* edTexts_[kTextFields] = {};
  QPlainTextEdit* edAbout_ = nullptr;
  // One note per field under its editor, hidden while MarkText gives it no text.
  QLabel* lbTextNotes_[kTextFields] = {};
  // Each Value's widget, registered by the page builders. SetValue and SetValueRange choose their
  // calls by the widget's type.
  std::map<Value, QWidget*> values_;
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
  QWidget* previewPage_;
  // The scroll area wrapping previewPage_, the widget pages_ actually holds.
  QWidget* previewTab_;
  QLabel* imgPreview_;
  QLabel* lbPreviewSource_;
  QLabel* imgShow_;
  QPushButton* btnShow_;
  QWidget* saveBar_;
  QProgressBar* pbSave_;
  ElidedLabel* lbError_;
  QLabel* lbWork_;
};

QtMakerForm::QtMakerForm(int& argc, char** argv, const std::string& version)
    : ApplicationOwner(argc, argv, version) {
  // Index 0 is the program itself and is left out.
  const QStringList all = QApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments_.push_back(S(all[i]));

  // Menu.
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&New", QKeySequence::New, this, [this] { Raise(OnNew); });
  file->addAction("&Open saver...", QKeySequence::Open, this, [this] { Raise(OnOpen); });
  actSave_ = file->addAction("&Save", QKeySequence::Save, this, [this] { Raise(OnSave); });
  actSaveAs_ = file->addAction("Save &as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                               [this] { Raise(OnSaveAs); });
  file->addSeparator();
  file->addAction("Add &pictures...", QKeySequence(Qt::CTRL | Qt::Key_I), this,
                  [this] { Raise(OnAddPictures); });
  // The Delete shortcut acts only while the focus is within a widget the action is added to. It is
  // added to the picture list just below, so Delete in a text field still deletes text.
  QAction* remove = file->addAction("&Remove selected pictures", this, [this] { Raise(OnRemovePictures); });
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  file->addSeparator();
  // Quit goes through close(), so closeEvent still asks the maker about unsaved changes; quitting_
  // stays false here.
  file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);
  QMenu* view = menuBar()->addMenu("&View");
  view->addAction("&Full-screen preview", QKeySequence(Qt::Key_F5), this, [this] { Raise(OnFullScreen); });

  // Pictures on the left.
  auto* left = new QWidget;
  auto* leftBox = new QVBoxLayout(left);
  leftBox->setContentsMargins(0, 0, 0, 0);
  lvPictures_ = new PictureList;
  lvPictures_->setObjectName("lvPictures");
  // Adding the action to the list is what gives the shortcut its context there.
  lvPictures_->addAction(remove);
  lbPictureCount_ = new QLabel;
  lbPictureCount_->setWordWrap(true);
  auto* pictureButtons = new QHBoxLayout;
  auto* btnAdd = new QPushButton("Add...");
  auto* btnRemove = new QPushButton("Remove");
  // The count label takes the spare width and wraps; the buttons keep their own size.
  pictureButtons->addWidget(lbPictureCount_, 1);
  pictureButtons->addWidget(btnAdd);
  pictureButtons->addWidget(btnRemove);
  leftBox->addWidget(lvPictures_, 1);
  leftBox->addLayout(pictureButtons);
  connect(btnAdd, &QPushButton::clicked, this, [this] { Raise(OnAddPictures); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { Raise(OnRemovePictures); });
  // The key handler, the menu and the Remove button all lead to the same OnRemovePictures.
  lvPictures_->DeletePressed = [this] { Raise(OnRemovePictures); };
  lvPictures_->FilesDropped = [this](const std::vector<std::string>& paths, int row) {
    Raise(OnFilesDropped, paths, row);
  };
  lvPictures_->RowsMoved = [this](const std::vector<int>& rows, int to) { Raise(OnPicturesMoved, rows, to); };

  // Settings on the right.
  pages_ = new QTabWidget;
  pages_->setObjectName("pages");
  pages_->addTab(Scrolled(MakeTextsPage()), "Te&xts");
  pages_->addTab(Scrolled(MakeShowPage()), "S&lideshow");
  pages_->addTab(Scrolled(MakeEffectsPage()), "&Effects");
  pages_->addTab(Scrolled(MakeBackgroundPage()), "&Background");
  pages_->addTab(Scrolled(MakeMusicPage()), "&Music");
  // Kept so that PreviewPageShown can recognise the tab.
  previewTab_ = Scrolled(MakePreviewPage());
  pages_->addTab(previewTab_, "&Preview");
  // Raised each time the preview tab becomes current, including a return to it.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int) {
    if (PreviewPageShown()) Raise(OnPreviewPageShown);
  });

  auto* splitter = new QSplitter;
  splitter->addWidget(left);
  splitter->addWidget(pages_);
  // The pictures get three parts of the width for every two the pages get.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  setCentralWidget(splitter);

  // The save's progress and the errors, at the bottom.
  saveBar_ = new QWidget;
  auto* saveBox = new QHBoxLayout(saveBar_);
  saveBox->setContentsMargins(0, 0, 0, 0);
  pbSave_ = new QProgressBar;
  pbSave_->setRange(0, 1000);
  pbSave_->setObjectName("pbSave");
  auto* btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancelSave");
  lbWork_ = new QLabel("Saving");
  saveBox->addWidget(lbWork_);
  saveBox->addWidget(pbSave_, 1);
  saveBox->addWidget(btnCancel);
  saveBar_->hide();
  connect(btnCancel, &QPushButton::clicked, this, [this] { Raise(OnCancelWork); });
  lbError_ = new ElidedLabel;
  lbError_->setObjectName("lbError");
  lbError_->setStyleSheet("color: #b00000;");
  // The error label sits in the status bar's normal section, which a temporary message from
  // ShowStatus may cover. The save bar is permanent and stays in sight.
  statusBar()->addWidget(lbError_, 1);
  statusBar()->addPermanentWidget(saveBar_, 1);

  // On the first run there is nothing saved and restoreGeometry fails. The window is then 90
  // percent of the screen's free area, capped at 1100x760. For example, 1280x800 gives 1100x720.
  if (!restoreGeometry(QSettings().value("window/geometry").toByteArray())) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    resize(std::min(1100, room.width() * 9 / 10), std::min(760, room.height() * 9 / 10));
  }
  // A new saver begins with its name.
  edTexts_[0]->setFocus();
}

// One form row for each text field, in field order, which the two name arrays follow. The about
// field is a multi-line editor; the others are single lines.
QWidget* QtMakerForm::MakeTextsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  static constexpr const char* kLabels[kTextFields] = {
      "Title:", "About text:", "Web site:", "F1 address:", "Exit address:"};
  static constexpr const char* kNames[kTextFields] = {"edTitle", "edAbout", "edWeb", "edF1", "edExit"};
  for (int i = 0; i < kTextFields; ++i) {
    QWidget* editor = nullptr;
    if (i == kAboutField) {
      edAbout_ = new QPlainTextEdit;
      // Tab moves on to the next field instead of typing a tab into the text.
      edAbout_->setTabChangesFocus(true);
      edAbout_->setFixedHeight(110);
      // Any change to the plain text raises the edit with the whole text. Changes SetText makes
      // are blocked there.
      connect(edAbout_, &QPlainTextEdit::textChanged, this,
              [this] { Raise(OnTextEdited, kAboutField, S(edAbout_->toPlainText())); });
      editor = edAbout_;
    } else {
      edTexts_[i] = new QLineEdit;
      // textEdited fires only for the user's edits, so the maker's own setText is never reported.
      connect(edTexts_[i], &QLineEdit::textEdited, this,
              [this, i](const QString& t) { Raise(OnTextEdited, i, S(t)); });
      editor = edTexts_[i];
    }
    editor->setObjectName(kNames[i]);
    lbTextNotes_[i] = new QLabel;
    lbTextNotes_[i]->setWordWrap(true);
    lbTextNotes_[i]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbTextNotes_[i]->hide();
    // The editor and its note in one widget, so that the form sizes the
    // row by the note's wrapped height and no more.
    auto* row = new QWidget;
    // A fixed vertical policy keeps the row at its contents' height.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* box = new QVBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    box->addWidget(editor);
    box->addWidget(lbTextNotes_[i]);
    auto* label = new QLabel(kLabels[i]);
    label->setBuddy(editor);
    form->addRow(label, row);
  }
  edTexts_[0]->setPlaceholderText("the saved file's name");
  auto* hint = new QLabel(
      "Texts are stored in the GBK code page. What it cannot hold is marked as you type: "
      "<span style='color:#c06000'>orange</span> is written as the substitute shown, "
      "<span style='color:#c00000'>red</span> cannot be saved.");
  hint->setWordWrap(true);
  form->addRow(hint);
  return page;
}

// Marks arrive as UTF-8 byte offsets into the field's current text. units decodes that many
// leading bytes and counts the UTF-16 units Qt uses, clamping offsets past the end. For example,
// in "añb", byte 3 is unit 2, because ñ is two bytes and one unit.
void QtMakerForm::MarkText(int field, const std::vector<TextMark>& marks, const std::string& refusedNote,
                           const std::string& standInNote) {
  // Qt counts in UTF-16 units.
  const std::string text = S(field == kAboutField ? edAbout_->toPlainText() : edTexts_[field]->text());
  auto units = [&text](std::size_t bytes) {
    return static_cast<int>(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(bytes, text.size()))).size());
  };
  auto format = [](bool refused) {
    QTextCharFormat f;
    f.setBackground(refused ? QColor(255, 200, 200) : QColor(255, 225, 170));
    f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    f.setUnderlineColor(refused ? QColor(200, 0, 0) : QColor(200, 100, 0));
    return f;
  };
  // Each attribute's start is counted from the cursor. With the cursor at 5, a mark starting at
  // unit 2 gets -3.
  if (field != kAboutField) {
    // A line edit shows formats only through the input method's preedit
    // attributes, relative to the cursor.
    QLineEdit* line = edTexts_[field];
    QList<QInputMethodEvent::Attribute> attributes;
    for (const TextMark& m : marks) {
      const int start = units(m.offset);
      attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                 start - line->cursorPosition(),
                                                 units(m.offset + m.length) - start, format(m.refused));
    }
    // An empty preedit string with no commit leaves the text as it is and only applies the
    // formats.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(line, &event);
  } else {
    // setExtraSelections replaces the earlier list, so an empty marks vector clears the about
    // field's marks.
    QList<QTextEdit::ExtraSelection> selections;
    for (const TextMark& m : marks) {
      QTextEdit::ExtraSelection s;
      s.cursor = QTextCursor(edAbout_->document());
      s.cursor.setPosition(units(m.offset));
      s.cursor.setPosition(units(m.offset + m.length), QTextCursor::KeepAnchor);
      s.format = format(m.refused);
      selections << s;
    }
    edAbout_->setExtraSelections(selections);
  }
  QString message;
  if (!refusedNote.empty())
    message += "<span style='color:#c00000'>" + Q(refusedNote).toHtmlEscaped() + "</span> ";
  if (!standInNote.empty())
    message += "<span style='color:#c06000'>" + Q(standInNote).toHtmlEscaped() + "</span>";
  lbTextNotes_[field]->setText(message);
  lbTextNotes_[field]->setVisible(!message.isEmpty());
}

QWidget* QtMakerForm::MakeShowPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  auto* edSeconds = new QSpinBox;
  edSeconds->setObjectName("edSeconds");
  edSeconds->setSuffix(" s");
  auto* cbxOrder = new QComboBox;
  // The combo boxes report their index as the value, so the order of these items is the order of
  // the values.
  cbxOrder->addItems({"In order", "Random", "Shuffled"});
  auto* cbxFit = new QComboBox;
  cbxFit->addItems({"Centred at its own size", "Fitted, keeping its proportions", "Stretched to the screen"});
  auto* cbDesktop = new QCheckBox("Start from a picture of the desktop");
  auto* tbSpeed = new QSlider(Qt::Horizontal);
  tbSpeed->setRange(1, 10);
  tbSpeed->setTickPosition(QSlider::TicksBelow);
  auto* speedBox = new QHBoxLayout;
  speedBox->addWidget(new QLabel("smooth"));
  speedBox->addWidget(tbSpeed, 1);
  speedBox->addWidget(new QLabel("fast"));
  form->addRow("&Seconds per picture:", edSeconds);
  form->addRow("&Order:", cbxOrder);
  form->addRow("Fi&t:", cbxFit);
  form->addRow("", cbDesktop);
  form->addRow("Effect speed:", speedBox);
  // The largest picture stored: larger ones are scaled down when saved.
  auto* sizeBox = new QHBoxLayout;
  // 0 shows as "any". The range runs to 16384 in steps of 16; both sides are set up alike and told
  // apart only by their Value.
  QSpinBox* maxSides[2];
  for (QSpinBox*& side : maxSides) {
    side = new QSpinBox;
    side->setRange(0, 16384);
    side->setSingleStep(16);
    side->setSpecialValueText("any");
    side->setToolTip(
        "Pictures larger than this are saved scaled down to fit it, as JPEG; smaller ones as they are. "
        "any x any keeps every picture as it is.");
  }
  maxSides[0]->setObjectName("edMaxWidth");
  maxSides[1]->setObjectName("edMaxHeight");
  sizeBox->addWidget(maxSides[0]);
  sizeBox->addWidget(new QLabel("x"));
  sizeBox->addWidget(maxSides[1]);
  sizeBox->addStretch(1);
  auto* lbMaxSize = new QLabel("Lar&gest picture:");
  lbMaxSize->setBuddy(maxSides[0]);
  form->addRow(lbMaxSize, sizeBox);
  values_[Value::MaxWidth] = maxSides[0];
  values_[Value::MaxHeight] = maxSides[1];
  // Fires on every step and keystroke, not only when editing ends.
  connect(maxSides[0], &QSpinBox::valueChanged, this,
          [this](int v) { Raise(OnValueChanged, Value::MaxWidth, v); });
  connect(maxSides[1], &QSpinBox::valueChanged, this,
          [this](int v) { Raise(OnValueChanged, Value::MaxHeight, v); });
  values_[Value::Seconds] = edSeconds;
  values_[Value::Order] = cbxOrder;
  values_[Value::Fit] = cbxFit;
  values_[Value::DesktopStart] = cbDesktop;
  values_[Value::EffectSpeed] = tbSpeed;
  connect(edSeconds, &QSpinBox::valueChanged, this,
          [this](int v) { Raise(OnValueChanged, Value::Seconds, v); });
  connect(cbxOrder, &QComboBox::currentIndexChanged, this,
          [this](int v) { Raise(OnValueChanged, Value::Order, v); });
  connect(cbxFit, &QComboBox::currentIndexChanged, this,
          [this](int v) { Raise(OnValueChanged, Value::Fit, v); });
  // The check boxes report 1 or 0 through the same OnValueChanged as the numbers.
  connect(cbDesktop, &QCheckBox::toggled, this,
          [this](bool on) { Raise(OnValueChanged, Value::DesktopStart, on ? 1 : 0); });
  connect(tbSpeed, &QSlider::valueChanged, this,
          [this](int v) { Raise(OnValueChanged, Value::EffectSpeed, v); });
  return page;
}

// Blocked, so no OnValueChanged. A combo's index is clamped into its items; for example, 5 on a
// three-item combo selects the third. Spin boxes and sliders keep to the ranges they were given.
void QtMakerForm::SetValue(Value which, int value) {
  QWidget* w = values_.at(which);
  const QSignalBlocker block(w);
  if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    spin->setValue(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->setCurrentIndex(std::clamp(value, 0, combo->count() - 1));
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    check->setChecked(value != 0);
  } else if (auto* slider = qobject_cast<QSlider*>(w)) {
    slider->setValue(value);
  }
}

// The effect rows are reported as effect numbers, row+1, so row 0 is effect 1. Selecting a row
// previews it, and checking a row includes it.
QWidget* QtMakerForm::MakeEffectsPage() {
  auto* page = new QWidget;
  auto* box = new QHBoxLayout(page);
  auto* listBox = new QVBoxLayout;
  lbEffects_ = new QListWidget;
  lbEffects_->setObjectName("lbEffects");
  auto* buttons = new QHBoxLayout;
  auto* btnAll = new QPushButton("All");
  auto* btnNone = new QPushButton("None");
  buttons->addWidget(btnAll);
  buttons->addWidget(btnNone);
  buttons->addStretch(1);
  listBox->addWidget(lbEffects_, 1);
  listBox->addLayout(buttons);
  auto* previewBox = new QVBoxLayout;
  imgEffect_ = new QLabel;
  imgEffect_->setObjectName("imgEffect");
  imgEffect_->setFixedSize(kEffectWidth, kEffectHeight);
  imgEffect_->setFrameShape(QFrame::Box);
  auto* note = new QLabel("Checked effects are drawn at random between pictures. Select one to see it.");
  note->setWordWrap(true);
  note->setMaximumWidth(kEffectWidth);
  previewBox->addWidget(imgEffect_);
  previewBox->addWidget(note);
  previewBox->addStretch(1);
  box->addLayout(listBox, 1);
  box->addLayout(previewBox);

  // Clearing the list reports row -1, which is not passed on.
  connect(lbEffects_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) Raise(OnEffectSelected, row + 1);
  });
  connect(lbEffects_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // A click on the selected item plays it again.
    if (item == lbEffects_->currentItem()) Raise(OnEffectSelected, lbEffects_->row(item) + 1);
  });
  // Also fires for other item changes. The maker's own SetEffects and SetEffectChecks are blocked,
  // so only the user's check changes arrive.
  connect(lbEffects_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    Raise(OnEffectChecked, lbEffects_->row(item) + 1, item->checkState() == Qt::Checked);
  });
  connect(btnAll, &QPushButton::clicked, this, [this] { Raise(OnAllEffects, true); });
  connect(btnNone, &QPushButton::clicked, this, [this] { Raise(OnAllEffects, false); });
  return page;
}

QWidget* QtMakerForm::MakeBackgroundPage() {
  auto* page = new QWidget;
  page->setObjectName("backgroundPage");
  auto* box = new QVBoxLayout(page);
  rbGradient_ = new QRadioButton("A gradient of two colours");
  rbTile_ = new QRadioButton("A picture, tiled");
  edStyle_ = new QSpinBox;
  // The gradient style is a number from 1 to 8, reported as GradientStyle.
  edStyle_->setRange(1, 8);
  edStyle_->setPrefix("style ");
  values_[Value::GradientStyle] = edStyle_;
  btnColour1_ = new QPushButton("From...");
  btnColour2_ = new QPushButton("To...");
  btnTile_ = new QPushButton("Choose picture...");
  auto* gradientRow = new QHBoxLayout;
  gradientRow->addSpacing(24);
  gradientRow->addWidget(edStyle_);
  gradientRow->addWidget(btnColour1_);
  gradientRow->addWidget(btnColour2_);
  gradientRow->addStretch(1);
  auto* tileRow = new QHBoxLayout;
  tileRow->addSpacing(24);
  tileRow->addWidget(btnTile_);
  tileRow->addStretch(1);
  imgSwatch_ = new QLabel;
  imgSwatch_->setObjectName("imgSwatch");
  // The swatch is shown at twice the preview's size and scaled to fill it.
  imgSwatch_->setFixedSize(kPreviewWidth * 2, kPreviewHeight * 2);
  imgSwatch_->setFrameShape(QFrame::Box);
  imgSwatch_->setScaledContents(true);
  box->addWidget(rbGradient_);
  box->addLayout(gradientRow);
  box->addWidget(rbTile_);
  box->addLayout(tileRow);
  box->addWidget(new QLabel("Behind the pictures:"));
  box->addWidget(imgSwatch_);
  box->addStretch(1);

  connect(edStyle_, &QSpinBox::valueChanged, this,
          [this](int v) { Raise(OnValueChanged, Value::GradientStyle, v); });
  connect(btnColour1_, &QPushButton::clicked, this, [this] { Raise(OnColourClicked, 0); });
  connect(btnColour2_, &QPushButton::clicked, this, [this] { Raise(OnColourClicked, 1); });
  connect(btnTile_, &QPushButton::clicked, this, [this] { Raise(OnChooseTile); });
  // toggled fires for the button turning off as well. Only the one turning on raises its event, so
  // one choice gives one call.
  connect(rbGradient_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Raise(OnGradientChosen);
  });
  connect(rbTile_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Raise(OnTileChosen);
  });
  return page;
}

QWidget* QtMakerForm::MakeMusicPage() {
  auto* page = new QWidget;
  auto* box = new QVBoxLayout(page);
  lbMelodies_ = new QListWidget;
  lbMelodies_->setObjectName("lbMelodies");
  // Unlike the picture list, the view moves the melody items itself; the maker learns the new
  // order from rowsMoved.
  lbMelodies_->setDragDropMode(QAbstractItemView::InternalMove);
  auto* buttons = new QHBoxLayout;
  auto* btnAdd = new QPushButton("Add...");
  auto* btnRemove = new QPushButton("Remove");
  auto* btnUp = new QPushButton("Up");
  auto* btnDown = new QPushButton("Down");
  auto* btnPlay = new QPushButton("Play / stop");
  for (QPushButton* b : {btnAdd, btnRemove, btnUp, btnDown, btnPlay}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* cbLoop = new QCheckBox("Start again after the last melody");
  auto* cbShuffle = new QCheckBox("Shuffle the melodies");
  auto* cbMute = new QCheckBox("Silent (no music unless the user turns it on)");
  box->addWidget(lbMelodies_, 1);
  box->addLayout(buttons);
  box->addWidget(cbLoop);
  box->addWidget(cbShuffle);
  box->addWidget(cbMute);

  connect(btnAdd, &QPushButton::clicked, this, [this] { Raise(OnAddMelodies); });
  connect(btnRemove, &QPushButton::clicked, this, [this] { Raise(OnRemoveMelody); });
  connect(btnUp, &QPushButton::clicked, this, [this] { Raise(OnMoveMelody, -1); });
  connect(btnDown, &QPushButton::clicked, this, [this] { Raise(OnMoveMelody, 1); });
  connect(btnPlay, &QPushButton::clicked, this, [this] { Raise(OnPlayMelody); });
  // order[i] is the row the item now at i had before. For example, dragging the first of three
  // melodies to the end gives {1, 2, 0}. The renumbering makes the next drag's order count from
  // this arrangement.
  connect(lbMelodies_->model(), &QAbstractItemModel::rowsMoved, this, [this] {
    // Dragged within the list: each item still knows the row it had, and
    // learns its new one for the next drag.
    std::vector<int> order;
    for (int i = 0; i < lbMelodies_->count(); ++i) {
      order.push_back(lbMelodies_->item(i)->data(Qt::UserRole).toInt());
      lbMelodies_->item(i)->setData(Qt::UserRole, i);
    }
    Raise(OnMelodiesReordered, order);
  });
  // Loop, Shuffle and Mute are registered for SetValue and report 1 or 0.
  for (auto [check, which] : {std::pair{cbLoop, Value::Loop}, std::pair{cbShuffle, Value::Shuffle},
                              std::pair{cbMute, Value::Mute}}) {
    values_[which] = check;
    connect(check, &QCheckBox::toggled, this,
            [this, which](bool on) { Raise(OnValueChanged, which, on ? 1 : 0); });
  }
  return page;
}

// UserRole gets each item's row, 0 to n-1, which the rowsMoved handler reads back. A current index
// out of range leaves the list with no current row.
void QtMakerForm::SetMelodies(const std::vector<ListItem>& items, int current) {
  const QSignalBlocker block(lbMelodies_->model());
  lbMelodies_->clear();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* item = new QListWidgetItem(Q(items[i].label), lbMelodies_);
    item->setData(Qt::UserRole, static_cast<int>(i));
    item->setToolTip(Q(items[i].toolTip));
  }
  if (current >= 0 && current < lbMelodies_->count()) lbMelodies_->setCurrentRow(current);
}

QWidget* QtMakerForm::MakePreviewPage() {
  previewPage_ = new QWidget;
  previewPage_->setObjectName("previewPage");
  auto* box = new QVBoxLayout(previewPage_);
  box->addWidget(new QLabel("The picture the display settings show for this saver:"));
  imgPreview_ = new QLabel;
  imgPreview_->setFixedSize(kPreviewWidth * 2, kPreviewHeight * 2);
  imgPreview_->setScaledContents(true);
  imgPreview_->setFrameShape(QFrame::Box);
  lbPreviewSource_ = new QLabel;
  lbPreviewSource_->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  auto* btnChoose = new QPushButton("Choose a BMP...");
  auto* btnDraw = new QPushButton("Draw from the first picture");
  buttons->addWidget(btnChoose);
  buttons->addWidget(btnDraw);
  buttons->addStretch(1);
  box->addWidget(imgPreview_);
  box->addWidget(lbPreviewSource_);
  box->addLayout(buttons);

  box->addSpacing(12);
  box->addWidget(new QLabel("The slideshow as the saver plays it:"));
  imgShow_ = new QLabel;
  imgShow_->setObjectName("imgShow");
  // The pane's height follows the screen's shape, rounded down. For example, a width of 480 on a
  // 1920x1080 screen gives 480*1080/1920 = 270.
  const raster::Point screen = ScreenSize();
  imgShow_->setFixedSize(kShowWidth, kShowWidth * screen.y / screen.x);
  imgShow_->setFrameShape(QFrame::Box);
  imgShow_->setStyleSheet("background: black;");
  auto* showButtons = new QHBoxLayout;
  btnShow_ = new QPushButton("Play");
  auto* btnFull = new QPushButton("Full screen (F5)");
  showButtons->addWidget(btnShow_);
  showButtons->addWidget(btnFull);
  showButtons->addStretch(1);
  box->addWidget(imgShow_);
  box->addLayout(showButtons);
  box->addStretch(1);

  connect(btnChoose, &QPushButton::clicked, this, [this] { Raise(OnChoosePreview); });
  connect(btnDraw, &QPushButton::clicked, this, [this] { Raise(OnDrawPreview); });
  connect(btnShow_, &QPushButton::clicked, this, [this] { Raise(OnPlayShow); });
  connect(btnFull, &QPushButton::clicked, this, [this] { Raise(OnFullScreen); });
  return previewPage_;
}

// Every item is rebuilt with a light grey box until SetPictureThumbnail gives it its picture. The
// selection is lost, but the current row is kept when it still exists.
void QtMakerForm::SetPictures(const std::vector<ListItem>& items) {
  const int current = lvPictures_->currentRow();
  lvPictures_->clear();
  QPixmap placeholder(kThumbnailSize);
  placeholder.fill(QColor(200, 200, 200));
  const QIcon waiting(placeholder);
  for (const ListItem& i : items) {
    auto* item = new QListWidgetItem(waiting, lvPictures_->Caption(i.label), lvPictures_);
    item->setToolTip(Q(i.toolTip));
  }
  if (current >= 0 && current < lvPictures_->count()) lvPictures_->setCurrentRow(current);
}

// A row that no longer exists is ignored. An empty thumbnail gets a darker grey box than the
// waiting one. The caption and tip are renewed with the icon.
void QtMakerForm::SetPictureThumbnail(int row, const raster::Bitmap& thumbnail, bool warned,
                                      const ListItem& item) {
  QListWidgetItem* listItem = lvPictures_->item(row);
  if (listItem == nullptr) return;
  QPixmap icon;
  if (thumbnail.Width() <= 0) {
    icon = QPixmap(kThumbnailSize);
    icon.fill(QColor(120, 120, 120));
  } else {
    icon = QPixmap::fromImage(ToImage(thumbnail));
  }
  if (warned) {
    // The badge: what `slidesaver-pack verify` would find, at a glance.
    QPainter painter(&icon);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // The 32-pixel warning icon is drawn 36 pixels from the right edge and 4 from the top.
    painter.drawPixmap(icon.width() - 36, 4, warning.pixmap(32, 32));
  }
  listItem->setIcon(QIcon(icon));
  listItem->setText(lvPictures_->Caption(item.label));
  listItem->setToolTip(Q(item.toolTip));
}

std::vector<std::string> QtMakerForm::ChooseFiles(FileChoice what) {
  static const QString kPictures =
      "Pictures (*.jpg *.jpeg *.jpe *.jfif *.bmp *.gif *.png *.ico *.wmf *.emf *.heic *.heif *.webp *.avif *.tif "
      "*.tiff *.HEIC *.HEIF *.WEBP *.AVIF *.TIF *.TIFF)";
  struct Dialog {
    const char* caption;
    QString filters;
    bool several;
  };
  // A lambda called at once, so that d can be const and each choice sets caption, filters and
  // count in one place. An unknown choice gives an empty caption and filters.
  const Dialog d = [&]() -> Dialog {
    switch (what) {
      case FileChoice::Pictures: return {"Add pictures", kPictures, true};
      case FileChoice::TilePicture: return {"Picture to tile", kPictures, false};
      case FileChoice::Melodies:
        return {"Add melodies",
                "Melodies (*.wav *.mid *.midi *.rmi *.mp3 *.ogg *.flac *.opus *.mod *.xm *.s3m *.it)", true};
      case FileChoice::PreviewBitmap: return {"Preview picture", "Windows bitmaps (*.bmp)", false};
      case FileChoice::Saver:
        return {"Open saver", "Savers (*.scr slidesaver* *.saver);;All files (*)", false};
    }
    return {"", "", false};
  }();
  // Every dialog opens in the folder remembered last, and the first file chosen becomes the new
  // one.
  QFileDialog dialog(this, d.caption, LastFolder(), d.filters);
  dialog.setFileMode(d.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  std::vector<std::string> files;
  for (const QString& p : RunFileDialog(dialog)) {
    if (!p.isEmpty()) files.push_back(S(p));
  }
  if (!files.empty()) RememberFolder(files.front());
  return files;
}

// The Linux filter "*" accepts any name, and the Windows filter is offered only when
// windowsAllowed. windows chooses the filter shown first and returns the one chosen. On cancel,
// the result is empty and windows is unchanged.
std::string QtMakerForm::ChooseSaveFile(const std::string& current, bool windowsAllowed, bool& windows) {
  // The filter chooses the system: a Linux saver may well be named .scr.
  const QString linux = "Linux screen saver (*)", forWindows = "Windows screen saver (*.scr)";
  QString filters = linux;
  if (windowsAllowed) filters += ";;" + forWindows;
  // A non-empty current path is where the dialog starts.
  QFileDialog dialog(this, "Save saver", current.empty() ? LastFolder() : Q(current), filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectNameFilter(windows && windowsAllowed ? forWindows : linux);
  QString selected;
  const QStringList chosen = RunFileDialog(dialog, &selected);
  if (chosen.isEmpty() || chosen.front().isEmpty()) return {};
  QString path = chosen.front();
  windows = selected == forWindows;
  // Case-insensitive: "saver" becomes "saver.scr", while "SAVER.SCR" stays as it is.
  if (windows && !path.endsWith(".scr", Qt::CaseInsensitive)) path += ".scr";
  RememberFolder(S(path));
  return S(path);
}

}  // namespace

// The only way to get the Qt form: the QApplication is made inside it, before the window.
std::unique_ptr<MakerForm> CreateMakerForm(int& argc, char** argv, const std::string& version) {
  return std::make_unique<QtMakerForm>(argc, argv, version);
}

}  // namespace makerform
