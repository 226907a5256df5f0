#include "tools/maker/makerwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "package/reader.h"
#include "package/writer.h"
#include "panel/samples.h"
#include "platform/media/sdl/sdlplayer.h"
#include "platform/pictures/picture.h"
#include "platform/shell/files.h"
#include "tools/maker/effectpreview.h"
#include "tools/maker/showpreview.h"
#include "tools/pack_preview.h"
#include "transitions/trans.h"

namespace maker {

namespace {

constexpr int kEffectWidth = 240, kEffectHeight = 180;
constexpr int kShowWidth = 480;

// The screen the saver will most likely run on: this one.
QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize size = screen != nullptr ? screen->size() : QSize();
  return size.isValid() && !size.isEmpty() ? size : QSize(1920, 1080);
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& text) { return text.toStdString(); }

bool IsFile(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

QImage ToImage(const gdi::Bitmap& b) {
  return QImage(reinterpret_cast<const uchar*>(b.Row(0)), b.Width(), b.Height(),
                static_cast<qsizetype>(b.Width()) * 4, QImage::Format_RGB32)
      .copy();
}

QString SizeText(qint64 bytes) {
  if (bytes < 1024 * 1024) return QString("%1 KB").arg((bytes + 1023) / 1024);
  return QString("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// Whether the file carries a package: then it is opened, not added.
bool IsSaver(const QString& path) {
  try {
    slidesaver::ReadPackageInfo(S(path));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

QColor ColourOf(gdi::COLORREF c) { return QColor(c & 0xff, c >> 8 & 0xff, c >> 16 & 0xff); }
gdi::COLORREF ColourRef(const QColor& c) { return gdi::RGB(c.red(), c.green(), c.blue()); }

}  // namespace

Players FindPlayers() {
  Players p;
  const std::string dir = S(QCoreApplication::applicationDirPath()) + "/";
  // Beside the maker when installed; app/ two folders up in the build tree
  // (tools/maker/); then wherever slidesaver-pack would look.
  for (const std::string& candidate : {dir + "slidesaver", dir + "../../app/slidesaver"}) {
    if (IsFile(candidate)) {
      p.Linux = candidate;
      break;
    }
  }
  if (p.Linux.empty()) {
    try {
      p.Linux = tools::DefaultPlayer();
    } catch (const std::exception& e) {
      p.LinuxProblem = e.what();
    }
  }
  for (const std::string& candidate : {dir + "../share/slidesaver/windows/slidesaver.scr",
                                       std::string("/usr/share/slidesaver/windows/slidesaver.scr"),
                                       dir + "../../../build-windows/app/slidesaver.scr"}) {
    if (IsFile(candidate)) {
      p.Windows = candidate;
      break;
    }
  }
  return p;
}

// ---- the picture list ----

PictureList::PictureList(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setIconSize(kThumbnailSize);
  setGridSize(kThumbnailSize + QSize(44, 44));
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Snap);
  setWrapping(true);
  setUniformItemSizes(true);
  setWordWrap(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

int PictureList::RowAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return count();
  // The right half of an item puts the drop after it.
  const QRect r = visualRect(index);
  return pos.x() > r.center().x() ? index.row() + 1 : index.row();
}

void PictureList::dragEnterEvent(QDragEnterEvent* e) {
  if (e->source() == this || e->mimeData()->hasUrls()) {
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

void PictureList::dragMoveEvent(QDragMoveEvent* e) {
  if (e->source() == this || e->mimeData()->hasUrls()) {
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

void PictureList::dropEvent(QDropEvent* e) {
  const int row = RowAt(e->position().toPoint());
  if (e->source() == this) {
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows.push_back(i.row());
    // A copy as far as the view knows: the window redraws the list from
    // the document, and a move would make the view delete rows itself.
    e->setDropAction(Qt::CopyAction);
    e->accept();
    emit RowsMoved(rows, row);
    return;
  }
  QStringList paths;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  if (!paths.isEmpty()) emit FilesDropped(paths, row);
}

void PictureList::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
    emit DeletePressed();
    return;
  }
  QListWidget::keyPressEvent(e);
}

// ---- the window ----

MakerWindow::MakerWindow() : doc_(std::make_unique<SaverDocument>()), players_(FindPlayers()) {
  thumbnails_ = new ThumbnailLoader(this);
  thumbnails_->setObjectName("thumbnails");
  effectPreview_ = new EffectPreview(kEffectWidth, kEffectHeight, this);
  showPreview_ = new ShowPreview(this);
  saveWatcher_ = new QFutureWatcher<QString>(this);
  connect(saveWatcher_, &QFutureWatcher<QString>::finished, this, &MakerWindow::SaveFinished);
  openWatcher_ = new QFutureWatcher<QString>(this);
  scratchWatcher_ = new QFutureWatcher<QString>(this);
  connect(scratchWatcher_, &QFutureWatcher<QString>::finished, this, &MakerWindow::ShowPrepared);
  connect(openWatcher_, &QFutureWatcher<QString>::finished, this, &MakerWindow::OpenFinished);
  connect(thumbnails_, &ThumbnailLoader::Ready, this, &MakerWindow::ThumbnailReady);

  // Menu.
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&New", QKeySequence::New, this, &MakerWindow::actNewTriggered);
  file->addAction("&Open saver...", QKeySequence::Open, this, &MakerWindow::actOpenTriggered);
  actSave_ = file->addAction("&Save", QKeySequence::Save, this, [this] { actSaveTriggered(); });
  actSaveAs_ = file->addAction("Save &as...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                               [this] { actSaveAsTriggered(); });
  file->addSeparator();
  file->addAction("Add &pictures...", QKeySequence(Qt::CTRL | Qt::Key_I), this,
                  &MakerWindow::actAddPicturesTriggered);
  QAction* remove = file->addAction("&Remove selected pictures", this, &MakerWindow::actRemoveTriggered);
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  file->addSeparator();
  file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);
  QMenu* view = menuBar()->addMenu("&View");
  view->addAction("&Full-screen preview", QKeySequence(Qt::Key_F5), this,
                  &MakerWindow::actFullScreenTriggered);

  // Pictures on the left.
  auto* left = new QWidget;
  auto* leftBox = new QVBoxLayout(left);
  leftBox->setContentsMargins(0, 0, 0, 0);
  lvPictures_ = new PictureList;
  lvPictures_->setObjectName("lvPictures");
  lvPictures_->addAction(remove);
  lbPictureCount_ = new QLabel("Drop pictures or folders here, or use File > Add pictures.");
  auto* pictureButtons = new QHBoxLayout;
  auto* btnAdd = new QPushButton("Add...");
  auto* btnRemove = new QPushButton("Remove");
  pictureButtons->addWidget(lbPictureCount_, 1);
  pictureButtons->addWidget(btnAdd);
  pictureButtons->addWidget(btnRemove);
  leftBox->addWidget(lvPictures_, 1);
  leftBox->addLayout(pictureButtons);
  connect(btnAdd, &QPushButton::clicked, this, &MakerWindow::actAddPicturesTriggered);
  connect(btnRemove, &QPushButton::clicked, this, &MakerWindow::actRemoveTriggered);
  connect(lvPictures_, &PictureList::DeletePressed, this, &MakerWindow::actRemoveTriggered);
  connect(lvPictures_, &PictureList::FilesDropped, this, &MakerWindow::AddPictures);
  connect(lvPictures_, &PictureList::RowsMoved, this, [this](const std::vector<int>& rows, int to) {
    // The moved pictures stay selected where they landed.
    const int before =
        static_cast<int>(std::count_if(rows.begin(), rows.end(), [to](int r) { return r < to; }));
    doc_->MovePictures(rows, to);
    RefillPictures();
    const int at = std::min(to, static_cast<int>(doc_->Pictures().size())) - before;
    lvPictures_->clearSelection();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      if (QListWidgetItem* item = lvPictures_->item(at + i)) item->setSelected(true);
    }
    lvPictures_->setCurrentRow(at, QItemSelectionModel::NoUpdate);
    Changed();
  });

  // Settings on the right.
  pages_ = new QTabWidget;
  pages_->setObjectName("pages");
  pages_->addTab(MakeTextsPage(), "Te&xts");
  pages_->addTab(MakeShowPage(), "S&lideshow");
  pages_->addTab(MakeEffectsPage(), "&Effects");
  pages_->addTab(MakeBackgroundPage(), "&Background");
  pages_->addTab(MakeMusicPage(), "&Music");
  pages_->addTab(MakePreviewPage(), "&Preview");
  connect(pages_, &QTabWidget::currentChanged, this, [this](int) {
    if (pages_->currentWidget()->objectName() == "previewPage") UpdatePreviewImage();
  });

  auto* splitter = new QSplitter;
  splitter->addWidget(left);
  splitter->addWidget(pages_);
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
  connect(btnCancel, &QPushButton::clicked, this, [this] { cancelSave_ = true; });
  lbError_ = new QLabel;
  lbError_->setObjectName("lbError");
  lbError_->setStyleSheet("color: #b00000;");
  lbError_->setWordWrap(true);
  statusBar()->addWidget(lbError_, 1);
  statusBar()->addPermanentWidget(saveBar_, 1);
  if (players_.Linux.empty()) ShowError(Q("Saving needs the player: " + players_.LinuxProblem));

  QSettings settings;
  if (!restoreGeometry(settings.value("window/geometry").toByteArray())) resize(1100, 720);
  FillControls();
  UpdateTitle();
  // A new saver begins with its name.
  edTexts_[0]->setFocus();
}

MakerWindow::~MakerWindow() {
  cancelSave_ = true;
  saveWatcher_->waitForFinished();
  openWatcher_->waitForFinished();
  scratchWatcher_->waitForFinished();
  if (music_) music_->Close();
}

// ---- pages ----

QWidget* MakerWindow::MakeTextsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  static constexpr const char* kLabels[kTextFields] = {
      "Title:", "About text:", "Web site:", "F1 address:", "Exit address:"};
  static constexpr const char* kNames[kTextFields] = {"edTitle", "edAbout", "edWeb", "edF1", "edExit"};
  for (int i = 0; i < kTextFields; ++i) {
    const auto field = static_cast<TextField>(i);
    QWidget* editor = nullptr;
    if (field == TextField::About) {
      edAbout_ = new QPlainTextEdit;
      edAbout_->setTabChangesFocus(true);
      edAbout_->setFixedHeight(110);
      connect(edAbout_, &QPlainTextEdit::textChanged, this,
              [this, field] { TextEdited(field, edAbout_->toPlainText()); });
      editor = edAbout_;
    } else {
      edTexts_[i] = new QLineEdit;
      connect(edTexts_[i], &QLineEdit::textEdited, this,
              [this, field](const QString& t) { TextEdited(field, t); });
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

QWidget* MakerWindow::MakeShowPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  edSeconds_ = new QSpinBox;
  edSeconds_->setObjectName("edSeconds");
  edSeconds_->setRange(1, slidesaver::kMaxSeconds);
  edSeconds_->setSuffix(" s");
  cbxOrder_ = new QComboBox;
  cbxOrder_->addItems({"In order", "Random", "Shuffled"});
  cbxFit_ = new QComboBox;
  cbxFit_->addItems(
      {"Centred at its own size", "Fitted, keeping its proportions", "Stretched to the screen"});
  cbDesktop_ = new QCheckBox("Start from a picture of the desktop");
  tbSpeed_ = new QSlider(Qt::Horizontal);
  tbSpeed_->setRange(1, 10);
  tbSpeed_->setTickPosition(QSlider::TicksBelow);
  auto* speedBox = new QHBoxLayout;
  speedBox->addWidget(new QLabel("smooth"));
  speedBox->addWidget(tbSpeed_, 1);
  speedBox->addWidget(new QLabel("fast"));
  form->addRow("&Seconds per picture:", edSeconds_);
  form->addRow("&Order:", cbxOrder_);
  form->addRow("Fi&t:", cbxFit_);
  form->addRow("", cbDesktop_);
  form->addRow("Effect speed:", speedBox);
  connect(edSeconds_, &QSpinBox::valueChanged, this, [this](int v) {
    if (filling_) return;
    doc_->Settings.Seconds = v;
    Changed();
  });
  connect(cbxOrder_, &QComboBox::currentIndexChanged, this, [this](int v) {
    if (filling_) return;
    doc_->Settings.ImageOrder = v;
    Changed();
  });
  connect(cbxFit_, &QComboBox::currentIndexChanged, this, [this](int v) {
    if (filling_) return;
    doc_->SetFit(static_cast<Fit>(v));
    Changed();
  });
  connect(cbDesktop_, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    doc_->Settings.DesktopStart = on;
    Changed();
  });
  connect(tbSpeed_, &QSlider::valueChanged, this, [this](int v) {
    if (filling_) return;
    doc_->Settings.EffectSpeed = v;
    Changed();
  });
  return page;
}

QWidget* MakerWindow::MakeEffectsPage() {
  auto* page = new QWidget;
  auto* box = new QHBoxLayout(page);
  auto* listBox = new QVBoxLayout;
  lbEffects_ = new QListWidget;
  lbEffects_->setObjectName("lbEffects");
  for (int e = 1; e <= slidesaver::kLastEffect; ++e) {
    const char* caption = slidesaver::EffectCaption(e);
    const QString text =
        QString("%1  %2").arg(e, 3).arg(*caption ? QString::fromUtf8(caption)
                                                 : QString("(%1 %2)")
                                                       .arg(Q(slidesaver::DescribeEffect(e).familyName))
                                                       .arg(slidesaver::DescribeEffect(e).kind));
    auto* item = new QListWidgetItem(text, lbEffects_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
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
  imgEffect_->setPixmap(QPixmap::fromImage(ToImage(slidesaver::SunsetPicture(kEffectWidth, kEffectHeight))));

  connect(effectPreview_, &EffectPreview::Frame, imgEffect_,
          [this](const QImage& frame) { imgEffect_->setPixmap(QPixmap::fromImage(frame)); });
  connect(lbEffects_, &QListWidget::currentRowChanged, this, &MakerWindow::lbEffectsCurrentRowChanged);
  connect(lbEffects_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // A click on the selected item plays it again.
    if (item == lbEffects_->currentItem()) lbEffectsCurrentRowChanged(lbEffects_->row(item));
  });
  connect(lbEffects_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (filling_) return;
    doc_->SetEffect(lbEffects_->row(item) + 1, item->checkState() == Qt::Checked);
    Changed();
  });
  auto setAll = [this](bool on) {
    filling_ = true;
    for (int i = 0; i < lbEffects_->count(); ++i)
      lbEffects_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    // All means the panel's list, 1 to 102, as `slidesaver-pack` defaults to.
    doc_->EffectSet = on ? tools::ParseEffectList("1-102") : std::string();
    FillControls();
    Changed();
  };
  connect(btnAll, &QPushButton::clicked, this, [setAll] { setAll(true); });
  connect(btnNone, &QPushButton::clicked, this, [setAll] { setAll(false); });
  return page;
}

QWidget* MakerWindow::MakeBackgroundPage() {
  auto* page = new QWidget;
  page->setObjectName("backgroundPage");
  auto* box = new QVBoxLayout(page);
  rbGradient_ = new QRadioButton("A gradient of two colours");
  rbTile_ = new QRadioButton("A picture, tiled");
  edStyle_ = new QSpinBox;
  edStyle_->setRange(1, 8);
  edStyle_->setPrefix("style ");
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
  imgSwatch_->setFixedSize(tools::kPreviewWidth * 2, tools::kPreviewHeight * 2);
  imgSwatch_->setFrameShape(QFrame::Box);
  imgSwatch_->setScaledContents(true);
  box->addWidget(rbGradient_);
  box->addLayout(gradientRow);
  box->addWidget(rbTile_);
  box->addLayout(tileRow);
  box->addWidget(new QLabel("Behind the pictures:"));
  box->addWidget(imgSwatch_);
  box->addStretch(1);

  connect(edStyle_, &QSpinBox::valueChanged, this, [this](int v) {
    if (filling_) return;
    doc_->Settings.GradientStyle = v;
    UpdateSwatch();
    Changed();
  });
  auto pick = [this](bool first) {
    gdi::COLORREF& c = first ? doc_->Settings.GradientColor1 : doc_->Settings.GradientColor2;
    const QColor chosen = QColorDialog::getColor(ColourOf(c), this, first ? "Gradient from" : "Gradient to");
    if (!chosen.isValid()) return;
    c = ColourRef(chosen);
    UpdateColourButton(first ? btnColour1_ : btnColour2_, c);
    UpdateSwatch();
    Changed();
  };
  connect(btnColour1_, &QPushButton::clicked, this, [pick] { pick(true); });
  connect(btnColour2_, &QPushButton::clicked, this, [pick] { pick(false); });
  auto chooseTile = [this] {
    const QString path = QFileDialog::getOpenFileName(
        this, "Picture to tile", LastFolder(),
        "Pictures (*.jpg *.jpeg *.jpe *.jfif *.bmp *.gif *.png *.ico *.wmf *.emf)");
    if (path.isEmpty()) return false;
    RememberFolder(path);
    doc_->Background = S(path);
    btnTile_->setText(QFileInfo(path).fileName());
    UpdateSwatch();
    Changed();
    return true;
  };
  connect(btnTile_, &QPushButton::clicked, this, [this, chooseTile] {
    if (chooseTile()) rbTile_->setChecked(true);
  });
  connect(rbGradient_, &QRadioButton::toggled, this, [this](bool on) {
    if (filling_ || !on) return;
    doc_->Background.clear();
    UpdateSwatch();
    Changed();
  });
  connect(rbTile_, &QRadioButton::toggled, this, [this, chooseTile](bool on) {
    if (filling_ || !on || !doc_->Background.empty()) return;
    if (!chooseTile()) rbGradient_->setChecked(true);
  });
  return page;
}

QWidget* MakerWindow::MakeMusicPage() {
  auto* page = new QWidget;
  auto* box = new QVBoxLayout(page);
  lbMelodies_ = new QListWidget;
  lbMelodies_->setObjectName("lbMelodies");
  lbMelodies_->setDragDropMode(QAbstractItemView::InternalMove);
  auto* buttons = new QHBoxLayout;
  auto* btnAdd = new QPushButton("Add...");
  auto* btnRemove = new QPushButton("Remove");
  auto* btnUp = new QPushButton("Up");
  auto* btnDown = new QPushButton("Down");
  auto* btnPlay = new QPushButton("Play / stop");
  for (QPushButton* b : {btnAdd, btnRemove, btnUp, btnDown, btnPlay}) buttons->addWidget(b);
  buttons->addStretch(1);
  cbLoop_ = new QCheckBox("Start again after the last melody");
  cbShuffle_ = new QCheckBox("Shuffle the melodies");
  cbMute_ = new QCheckBox("Silent (no music unless the user turns it on)");
  box->addWidget(lbMelodies_, 1);
  box->addLayout(buttons);
  box->addWidget(cbLoop_);
  box->addWidget(cbShuffle_);
  box->addWidget(cbMute_);

  connect(btnAdd, &QPushButton::clicked, this, [this] {
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, "Add melodies", LastFolder(),
        "Melodies (*.wav *.mid *.midi *.rmi *.mp3 *.ogg *.flac *.opus *.mod *.xm *.s3m *.it)");
    if (paths.isEmpty()) return;
    RememberFolder(paths.front());
    std::vector<std::string> files;
    for (const QString& p : paths) files.push_back(S(p));
    doc_->AddMelodies(files);
    RefillMelodies();
    Changed();
  });
  connect(btnRemove, &QPushButton::clicked, this, [this] {
    if (lbMelodies_->currentRow() < 0) return;
    doc_->RemoveMelodies({lbMelodies_->currentRow()});
    RefillMelodies();
    Changed();
  });
  auto move = [this](int by) {
    const int row = lbMelodies_->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= lbMelodies_->count()) return;
    doc_->MoveMelodies({row}, by > 0 ? to + 1 : to);
    RefillMelodies();
    lbMelodies_->setCurrentRow(to);
    Changed();
  };
  connect(btnUp, &QPushButton::clicked, this, [move] { move(-1); });
  connect(btnDown, &QPushButton::clicked, this, [move] { move(1); });
  connect(btnPlay, &QPushButton::clicked, this, &MakerWindow::btnPlayMelodyClick);
  connect(lbMelodies_->model(), &QAbstractItemModel::rowsMoved, this, [this] {
    // Dragged within the list: the list's order is the new order.
    std::vector<std::string> order;
    for (int i = 0; i < lbMelodies_->count(); ++i)
      order.push_back(S(lbMelodies_->item(i)->data(Qt::UserRole).toString()));
    doc_->RemoveMelodies([&] {
      std::vector<int> all(doc_->Melodies().size());
      for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
      return all;
    }());
    doc_->AddMelodies(order);
    Changed();
  });
  for (auto [check, flag] : {std::pair{cbLoop_, &slidesaver::PackageHeader::Loop},
                             std::pair{cbShuffle_, &slidesaver::PackageHeader::Shuffle},
                             std::pair{cbMute_, &slidesaver::PackageHeader::Mute}}) {
    connect(check, &QCheckBox::toggled, this, [this, flag](bool on) {
      if (filling_) return;
      doc_->Settings.*flag = on;
      Changed();
    });
  }
  return page;
}

QWidget* MakerWindow::MakePreviewPage() {
  auto* page = new QWidget;
  page->setObjectName("previewPage");
  auto* box = new QVBoxLayout(page);
  box->addWidget(new QLabel("The picture the display settings show for this saver:"));
  imgPreview_ = new QLabel;
  imgPreview_->setFixedSize(tools::kPreviewWidth * 2, tools::kPreviewHeight * 2);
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
  imgShow_->setFixedSize(kShowWidth, kShowWidth * ScreenSize().height() / ScreenSize().width());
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

  connect(btnChoose, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, "Preview picture", LastFolder(), "Windows bitmaps (*.bmp)");
    if (path.isEmpty()) return;
    try {
      pictures::LoadBitmapFile(S(path));
    } catch (const std::exception& e) {
      ShowError(path + ": " + Q(e.what()));
      return;
    }
    RememberFolder(path);
    doc_->Preview = S(path);
    UpdatePreviewImage();
    Changed();
  });
  connect(btnDraw, &QPushButton::clicked, this, [this] {
    if (doc_->Preview.empty()) return;
    doc_->Preview.clear();
    UpdatePreviewImage();
    Changed();
  });
  connect(btnShow_, &QPushButton::clicked, this, &MakerWindow::btnShowClick);
  connect(btnFull, &QPushButton::clicked, this, &MakerWindow::actFullScreenTriggered);
  connect(showPreview_, &ShowPreview::Frame, imgShow_,
          [this](const QImage& frame) { imgShow_->setPixmap(QPixmap::fromImage(frame)); });
  connect(showPreview_, &ShowPreview::Failed, this, [this](const QString& message) {
    btnShow_->setText("Play");
    ShowError("The slideshow cannot be played: " + message);
  });
  return page;
}

// ---- document into controls ----

void MakerWindow::FillControls() {
  filling_ = true;
  for (int i = 0; i < kTextFields; ++i) {
    const QString text = Q(doc_->Texts[static_cast<std::size_t>(i)]);
    if (static_cast<TextField>(i) == TextField::About) {
      edAbout_->setPlainText(text);
      MarkFlaws(edAbout_, lbTextNotes_[i], text);
    } else {
      edTexts_[i]->setText(text);
      MarkFlaws(edTexts_[i], lbTextNotes_[i], text);
    }
  }
  const slidesaver::PackageHeader& s = doc_->Settings;
  edSeconds_->setValue(s.Seconds);
  cbxOrder_->setCurrentIndex(std::clamp(s.ImageOrder, 0, 2));
  cbxFit_->setCurrentIndex(static_cast<int>(doc_->FitMode()));
  cbDesktop_->setChecked(s.DesktopStart);
  tbSpeed_->setValue(s.EffectSpeed);
  for (int i = 0; i < lbEffects_->count(); ++i) {
    lbEffects_->item(i)->setCheckState(doc_->HasEffect(i + 1) ? Qt::Checked : Qt::Unchecked);
  }
  edStyle_->setValue(std::clamp(s.GradientStyle, 1, 8));
  UpdateColourButton(btnColour1_, s.GradientColor1);
  UpdateColourButton(btnColour2_, s.GradientColor2);
  (doc_->Background.empty() ? rbGradient_ : rbTile_)->setChecked(true);
  btnTile_->setText(doc_->Background.empty() ? QString("Choose picture...")
                                             : QFileInfo(Q(doc_->Background)).fileName());
  cbLoop_->setChecked(s.Loop);
  cbShuffle_->setChecked(s.Shuffle);
  cbMute_->setChecked(s.Mute);
  filling_ = false;
  RefillPictures();
  RefillMelodies();
  UpdateSwatch();
  UpdatePreviewImage();
}

void MakerWindow::RefillPictures() {
  const int current = lvPictures_->currentRow();
  lvPictures_->clear();
  itemsByPath_.clear();
  QPixmap placeholder(kThumbnailSize);
  placeholder.fill(QColor(200, 200, 200));
  const QIcon waiting(placeholder);
  for (const std::string& p : doc_->Pictures()) {
    const QString path = Q(p);
    // Two lines from the start: the list sizes every item like the first.
    auto* item = new QListWidgetItem(waiting, QFileInfo(path).fileName() + "\nreading...", lvPictures_);
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
    itemsByPath_.insert(path, item);
    if (thumbCache_.contains(path)) {
      UpdatePictureItem(item, path);
    } else if (!requested_.contains(path)) {
      requested_.insert(path);
      thumbnails_->Request(path);
    }
  }
  if (current >= 0 && current < lvPictures_->count()) lvPictures_->setCurrentRow(current);
  UpdatePictureCount();
}

void MakerWindow::UpdatePictureCount() {
  if (doc_->Pictures().empty()) {
    lbPictureCount_->setText("Drop pictures or folders here, or use File > Add pictures.");
    return;
  }
  int refused = 0;
  for (const std::string& p : doc_->Pictures()) {
    const auto it = thumbCache_.constFind(Q(p));
    if (it != thumbCache_.constEnd() && !it->Problem.isEmpty()) ++refused;
  }
  lbPictureCount_->setText(QString("%1 pictures").arg(doc_->Pictures().size()) +
                           (refused ? QString(", %1 refused by slidesaver-pack").arg(refused) : QString()));
}

void MakerWindow::UpdatePictureItem(QListWidgetItem* item, const QString& path) {
  const Thumbnail& t = thumbCache_[path];
  QPixmap icon;
  if (t.Image.isNull()) {
    icon = QPixmap(kThumbnailSize);
    icon.fill(QColor(120, 120, 120));
  } else {
    icon = QPixmap::fromImage(t.Image);
  }
  if (!t.Problem.isEmpty()) {
    // The badge: what `slidesaver-pack verify` would find, at a glance.
    QPainter painter(&icon);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    painter.drawPixmap(icon.width() - 36, 4, warning.pixmap(32, 32));
  }
  item->setIcon(QIcon(icon));
  const QString name = QFileInfo(path).fileName();
  item->setText(
      t.Problem.isEmpty()
          ? QString("%1\n%2\u00d7%3, %4").arg(name).arg(t.Width).arg(t.Height).arg(SizeText(t.Bytes))
          : QString("%1\n%2").arg(name, SizeText(t.Bytes)));
  item->setToolTip(t.Problem.isEmpty() ? path : path + "\n" + t.Problem);
}

void MakerWindow::ThumbnailReady(const QString& path, const Thumbnail& t) {
  requested_.remove(path);
  thumbCache_.insert(path, t);
  for (QListWidgetItem* item : itemsByPath_.values(path)) UpdatePictureItem(item, path);
  if (!t.Problem.isEmpty() || thumbnails_->Pending() == 0) UpdatePictureCount();
  const bool first = !doc_->Pictures().empty() && Q(doc_->Pictures()[0]) == path;
  if (first && pages_->currentWidget()->objectName() == "previewPage") UpdatePreviewImage();
}

void MakerWindow::RefillMelodies() {
  const QSignalBlocker block(lbMelodies_->model());
  lbMelodies_->clear();
  for (const std::string& m : doc_->Melodies()) {
    auto* item = new QListWidgetItem(QFileInfo(Q(m)).fileName(), lbMelodies_);
    item->setData(Qt::UserRole, Q(m));
    item->setToolTip(Q(m));
  }
}

void MakerWindow::AddPictures(const QStringList& paths, int row) {
  std::vector<std::string> files;
  for (const QString& p : paths) files.push_back(S(p));
  const int added = doc_->AddPictures(files, row);
  if (!paths.isEmpty()) RememberFolder(paths.front());
  if (added == 0) {
    ShowError("Nothing to add: no picture files among what was given.");
    return;
  }
  lbError_->clear();
  RefillPictures();
  Changed();
}

void MakerWindow::TextEdited(TextField field, const QString& text) {
  if (filling_) return;
  doc_->Text(field) = S(text);
  const int i = static_cast<int>(field);
  MarkFlaws(field == TextField::About ? static_cast<QWidget*>(edAbout_) : edTexts_[i], lbTextNotes_[i], text);
  Changed();
}

void MakerWindow::MarkFlaws(QWidget* editor, QLabel* note, const QString& text) {
  const std::string utf8 = S(text);
  const std::vector<tools::AnsiFlaw> flaws = tools::AnsiFlaws(utf8);
  QStringList standIns, refused;
  struct Mark {
    int start, length;
    bool refused;
  };
  std::vector<Mark> marks;
  for (const tools::AnsiFlaw& f : flaws) {
    const int start =
        static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(f.Offset)).size());
    const int length =
        static_cast<int>(QString::fromUtf8(f.Character.data(), static_cast<qsizetype>(f.Length)).size());
    marks.push_back({start, length, f.StandIn.empty()});
    if (f.StandIn.empty()) {
      refused << QString("'%1' (U+%2)")
                     .arg(Q(f.Character), QString::number(f.CodePoint, 16).toUpper().rightJustified(4, '0'));
    } else {
      standIns << QString("'%1' as '%2'").arg(Q(f.Character), Q(f.StandIn));
    }
  }
  auto format = [](bool refusedMark) {
    QTextCharFormat f;
    f.setBackground(refusedMark ? QColor(255, 200, 200) : QColor(255, 225, 170));
    f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    f.setUnderlineColor(refusedMark ? QColor(200, 0, 0) : QColor(200, 100, 0));
    return f;
  };
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    // A line edit shows formats only through the input method's preedit
    // attributes, relative to the cursor.
    QList<QInputMethodEvent::Attribute> attributes;
    for (const Mark& m : marks) {
      attributes << QInputMethodEvent::Attribute(
          QInputMethodEvent::TextFormat, m.start - line->cursorPosition(), m.length, format(m.refused));
    }
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(line, &event);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
    QList<QTextEdit::ExtraSelection> selections;
    for (const Mark& m : marks) {
      QTextEdit::ExtraSelection s;
      s.cursor = QTextCursor(plain->document());
      s.cursor.setPosition(m.start);
      s.cursor.setPosition(m.start + m.length, QTextCursor::KeepAnchor);
      s.format = format(m.refused);
      selections << s;
    }
    plain->setExtraSelections(selections);
  }
  QString message;
  if (!refused.isEmpty())
    message += "<span style='color:#c00000'>GBK cannot hold " + refused.join(", ").toHtmlEscaped() +
               "; the saver cannot be saved with it.</span> ";
  if (!standIns.isEmpty())
    message += "<span style='color:#c06000'>Written " + standIns.join(", ").toHtmlEscaped() + ".</span>";
  note->setText(message);
  note->setVisible(!message.isEmpty());
}

void MakerWindow::UpdateColourButton(QPushButton* button, gdi::COLORREF colour) {
  QPixmap swatch(16, 16);
  swatch.fill(ColourOf(colour));
  button->setIcon(QIcon(swatch));
}

void MakerWindow::UpdateSwatch() {
  // The background exactly as the drawn preview paints it, without pictures.
  slidesaver::PackageSpec spec;
  spec.Settings = doc_->Settings;
  try {
    if (!doc_->Background.empty())
      spec.Background = slidesaver::MemberSource{doc_->Background, tools::ExtensionOf(doc_->Background)};
    imgSwatch_->setPixmap(QPixmap::fromImage(ToImage(tools::DrawPreview(spec))));
    edStyle_->setEnabled(doc_->Background.empty());
    btnColour2_->setEnabled(doc_->Background.empty());
  } catch (const std::exception& e) {
    imgSwatch_->clear();
    ShowError(Q(doc_->Background) + ": " + Q(e.what()));
  }
}

void MakerWindow::UpdatePreviewImage() {
  try {
    if (!doc_->Preview.empty()) {
      imgPreview_->setPixmap(QPixmap::fromImage(ToImage(pictures::LoadBitmapFile(doc_->Preview))));
      lbPreviewSource_->setText("From " + Q(doc_->Preview));
      return;
    }
    slidesaver::PackageSpec spec;
    spec.Settings = doc_->Settings;
    if (!doc_->Background.empty())
      spec.Background = slidesaver::MemberSource{doc_->Background, tools::ExtensionOf(doc_->Background)};
    if (!doc_->Pictures().empty()) {
      spec.Pictures.push_back({doc_->Pictures()[0], tools::ExtensionOf(doc_->Pictures()[0])});
    }
    imgPreview_->setPixmap(QPixmap::fromImage(ToImage(tools::DrawPreview(spec))));
    lbPreviewSource_->setText(doc_->Pictures().empty()
                                  ? "Drawn when saved from the first picture; there is none yet."
                                  : "Drawn from the first picture over the background.");
  } catch (const std::exception& e) {
    imgPreview_->clear();
    lbPreviewSource_->setText(Q(e.what()));
  }
}

void MakerWindow::lbEffectsCurrentRowChanged(int row) {
  if (row >= 0) effectPreview_->Play(row + 1);
}

void MakerWindow::btnPlayMelodyClick() {
  if (music_ && media::SdlMusicPlaying()) {
    music_->Close();
    return;
  }
  const int row = lbMelodies_->currentRow() >= 0 ? lbMelodies_->currentRow() : 0;
  if (row >= static_cast<int>(doc_->Melodies().size())) return;
  if (!music_) {
    music_ = media::CreateSdlPlayer([this](std::function<void()> call) {
      QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    });
  }
  try {
    music_->Close();
    music_->SetFileName(doc_->Melodies()[static_cast<std::size_t>(row)]);
    music_->Open();
    music_->Play();
  } catch (const std::exception& e) {
    ShowError(Q(doc_->Melodies()[static_cast<std::size_t>(row)]) + ": " + Q(e.what()));
  }
}

void MakerWindow::PrepareShow(bool fullScreen) {
  if (scratchWatcher_->isRunning()) return;
  if (fullScreen && players_.Linux.empty()) {
    ShowError(Q("The full-screen preview needs the player: " + players_.LinuxProblem));
    return;
  }
  if (doc_->Pictures().empty()) {
    ShowError("Add pictures first: the slideshow has nothing to show.");
    return;
  }
  tools::SaverJob job;
  try {
    std::string player = players_.Linux;
    if (!fullScreen) {
      // The pane reads only the package; any bytes do for a player.
      player = doc_->PrivateFolder() + "/stub-player";
      if (!IsFile(player)) {
        shell::File f = shell::File::CreateNoFollow(player);
        f.Write("stub", 4);
        f.Close();
      }
      showPreview_->Stop();
    }
    // One file each, so that the pane never reads what F5 is rewriting.
    job = doc_->Job(player, doc_->PrivateFolder() + (fullScreen ? "/full-show" : "/pane-show"), nullptr);
  } catch (const std::exception& e) {
    ShowError(Q(e.what()));
    return;
  }
  scratchFullScreen_ = fullScreen;
  scratchPath_ = Q(job.Out);
  statusBar()->showMessage("Preparing the slideshow...");
  // Without the checks and the drawn preview of a save: only the show.
  scratchWatcher_->setFuture(QtConcurrent::run([job]() -> QString {
    try {
      shell::RemoveFile(job.Out);
      shell::File file = shell::File::CreateNoFollow(job.Out);
      slidesaver::WriteSaver(file, job.Player, job.Spec);
      file.Close();
      if (!shell::MakeExecutable(job.Out)) return Q("cannot make " + job.Out + " executable");
      return QString();
    } catch (const std::exception& e) {
      return Q(e.what());
    }
  }));
}

void MakerWindow::ShowPrepared() {
  statusBar()->clearMessage();
  const QString error = scratchWatcher_->result();
  if (!error.isEmpty()) {
    ShowError("The slideshow cannot be played: " + error);
    return;
  }
  if (scratchFullScreen_) {
    if (!QProcess::startDetached(scratchPath_, {"/s"})) ShowError("Cannot start " + scratchPath_);
    return;
  }
  showPreview_->Start(scratchPath_, ScreenSize(), imgShow_->size());
  btnShow_->setText("Stop");
}

void MakerWindow::btnShowClick() {
  if (showPreview_->Running()) {
    showPreview_->Stop();
    btnShow_->setText("Play");
    return;
  }
  PrepareShow(false);
}

void MakerWindow::actFullScreenTriggered() { PrepareShow(true); }

// ---- files ----

void MakerWindow::Load(const QStringList& args) {
  if (args.size() == 1 && QFileInfo(args[0]).isFile() && IsSaver(args[0])) {
    OpenSaver(args[0]);
    return;
  }
  if (!args.isEmpty()) AddPictures(args, -1);
}

void MakerWindow::actNewTriggered() {
  if (!MaybeSave()) return;
  if (saveWatcher_->isRunning() || openWatcher_->isRunning() || scratchWatcher_->isRunning()) {
    // The save still reads the files of this document's private folder.
    ShowError("Wait for the save to finish first.");
    return;
  }
  showPreview_->Stop();
  doc_ = std::make_unique<SaverDocument>();
  file_.clear();
  fileIsWindows_ = false;
  FillControls();
  setWindowModified(false);
  UpdateTitle();
}

void MakerWindow::actOpenTriggered() {
  if (!MaybeSave()) return;
  const QString path = QFileDialog::getOpenFileName(this, "Open saver", LastFolder(),
                                                    "Savers (*.scr slidesaver* *.saver);;All files (*)");
  if (path.isEmpty()) return;
  RememberFolder(path);
  OpenSaver(path);
}

bool MakerWindow::OpenSaver(const QString& path) {
  if (saveWatcher_->isRunning() || openWatcher_->isRunning() || scratchWatcher_->isRunning()) {
    ShowError("Wait for the save to finish first.");
    return false;
  }
  // Copying a big saver's members takes a while: on a worker, with the
  // save's progress bar and Cancel; the document changes only at the end.
  opening_ = std::make_unique<SaverDocument>();
  openingPath_ = path;
  cancelSave_ = false;
  lbWork_->setText("Opening");
  pbSave_->setValue(0);
  saveBar_->show();
  actSave_->setEnabled(false);
  actSaveAs_->setEnabled(false);
  SaverDocument* doc = opening_.get();
  openWatcher_->setFuture(QtConcurrent::run([this, doc, file = S(path)]() -> QString {
    try {
      doc->Open(file, [this](int done, int total) {
        if (cancelSave_) throw tools::SaveCancelled();
        const int value = total > 0 ? done * 1000 / total : 1000;
        QMetaObject::invokeMethod(
            pbSave_, [this, value] { pbSave_->setValue(value); }, Qt::QueuedConnection);
      });
      return QString();
    } catch (const tools::SaveCancelled&) {
      return QString("\ncancelled");
    } catch (const std::exception& e) {
      return Q(e.what());
    }
  }));
  return true;
}

void MakerWindow::OpenFinished() {
  const QString result = openWatcher_->result();
  saveBar_->hide();
  actSave_->setEnabled(true);
  actSaveAs_->setEnabled(true);
  if (result == "\ncancelled") {
    opening_.reset();
    ShowError("Opening " + openingPath_ + " cancelled.");
    return;
  }
  if (!result.isEmpty()) {
    opening_.reset();
    ShowError("Cannot open " + openingPath_ + ": " + result);
    QMessageBox::warning(this, "slidesaver-maker", "Cannot open " + openingPath_ + ":\n" + result);
    return;
  }
  showPreview_->Stop();
  doc_ = std::move(opening_);
  file_ = openingPath_;
  fileIsWindows_ = doc_->OpenedWindowsSaver();
  lbError_->clear();
  FillControls();
  setWindowModified(false);
  UpdateTitle();
}

bool MakerWindow::actSaveTriggered() {
  if (file_.isEmpty()) return actSaveAsTriggered();
  // For the system the file was made for, whatever its name says.
  return SaveTo(file_, fileIsWindows_);
}

bool MakerWindow::actSaveAsTriggered() {
  // The filter chooses the system: a Linux saver may well be named .scr.
  const QString linux = "Linux screen saver (*)", windows = "Windows screen saver (*.scr)";
  QString filters = linux;
  if (!players_.Windows.empty()) filters += ";;" + windows;
  QString selected = fileIsWindows_ && !players_.Windows.empty() ? windows : linux;
  QString path = QFileDialog::getSaveFileName(this, "Save saver", file_.isEmpty() ? LastFolder() : file_,
                                              filters, &selected);
  if (path.isEmpty()) return false;
  const bool forWindows = selected == windows;
  if (forWindows && !path.endsWith(".scr", Qt::CaseInsensitive)) path += ".scr";
  RememberFolder(path);
  return SaveTo(path, forWindows);
}

bool MakerWindow::SaveTo(const QString& path, bool windows) {
  if (saveWatcher_->isRunning() || openWatcher_->isRunning()) return false;
  const std::string player = windows ? players_.Windows : players_.Linux;
  if (player.empty()) {
    ShowError(
        windows
            ? QString(
                  "Saving a Windows .scr needs the Windows player (share/slidesaver/windows/slidesaver.scr), "
                  "which is not installed.")
            : Q("Saving needs the player: " + players_.LinuxProblem));
    return false;
  }
  tools::SaverJob job;
  std::vector<std::string> warnings;
  try {
    job = doc_->Job(player, S(path), &warnings);
  } catch (const std::exception& e) {
    ShowError(Q(e.what()));
    return false;
  }
  lbError_->clear();
  cancelSave_ = false;
  lbWork_->setText("Saving");
  savingTo_ = path;
  savingWindows_ = windows;
  pbSave_->setValue(0);
  saveBar_->show();
  actSave_->setEnabled(false);
  actSaveAs_->setEnabled(false);
  // The job holds copies of everything; the window may go on changing.
  saveWatcher_->setFuture(QtConcurrent::run([this, job]() -> QString {
    tools::SaverJobEvents events;
    auto report = [this](int value) {
      if (cancelSave_) throw tools::SaveCancelled();
      QMetaObject::invokeMethod(
          pbSave_, [this, value] { pbSave_->setValue(value); }, Qt::QueuedConnection);
    };
    // Decoding every picture is about as long as writing them.
    events.Checked = [report](std::int64_t done, std::int64_t total) {
      report(total > 0 ? static_cast<int>(done * 500 / total) : 500);
    };
    events.Written = [report](std::int64_t written, std::int64_t total) {
      report(500 + (total > 0 ? static_cast<int>(written * 500 / total) : 500));
    };
    try {
      tools::MakeSaver(job, events);
      return QString();
    } catch (const tools::SaveCancelled&) {
      return QString("\ncancelled");
    } catch (const std::exception& e) {
      return Q(e.what());
    }
  }));
  const QString warningText = [&] {
    QStringList w;
    for (const std::string& s : warnings) w << Q(s);
    return w.join("; ");
  }();
  if (!warningText.isEmpty()) statusBar()->showMessage(warningText, 8000);
  changedDuringSave_ = false;
  return true;
}

void MakerWindow::SaveFinished() {
  const QString result = saveWatcher_->result();
  saveBar_->hide();
  actSave_->setEnabled(true);
  actSaveAs_->setEnabled(true);
  if (result == "\ncancelled") {
    ShowError(QFileInfo::exists(savingTo_) ? "Save cancelled; " + savingTo_ + " is as it was."
                                           : "Save cancelled; nothing was written.");
    return;
  }
  if (!result.isEmpty()) {
    ShowError("Not saved: " + result);
    QMessageBox::warning(this, "slidesaver-maker", "The saver was not saved:\n" + result);
    return;
  }
  file_ = savingTo_;
  fileIsWindows_ = savingWindows_;
  if (!changedDuringSave_) setWindowModified(false);
  UpdateTitle();
  statusBar()->showMessage("Saved " + file_, 8000);
}

void MakerWindow::actAddPicturesTriggered() {
  const QStringList paths = QFileDialog::getOpenFileNames(
      this, "Add pictures", LastFolder(),
      "Pictures (*.jpg *.jpeg *.jpe *.jfif *.bmp *.gif *.png *.ico *.wmf *.emf)");
  if (!paths.isEmpty()) AddPictures(paths, -1);
}

void MakerWindow::actRemoveTriggered() {
  std::vector<int> rows;
  for (const QModelIndex& i : lvPictures_->selectionModel()->selectedIndexes()) rows.push_back(i.row());
  if (rows.empty()) return;
  doc_->RemovePictures(rows);
  RefillPictures();
  Changed();
}

void MakerWindow::Changed() {
  if (filling_) return;
  changedDuringSave_ = saveWatcher_->isRunning();
  setWindowModified(true);
  if (pages_->currentWidget() && pages_->currentWidget()->objectName() == "previewPage") UpdatePreviewImage();
}

void MakerWindow::UpdateTitle() {
  const QString name = file_.isEmpty() ? QString("Untitled") : QFileInfo(file_).fileName();
  setWindowTitle(name + "[*] - slidesaver-maker");
}

bool MakerWindow::MaybeSave() {
  if (!isWindowModified()) return true;
  const auto answer =
      QMessageBox::question(this, "slidesaver-maker", "The saver has changes that are not saved. Save them?",
                            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Discard) return true;
  if (!actSaveTriggered()) return false;
  // The save runs on its worker; wait for it here, where the answer is needed.
  while (saveWatcher_->isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return !isWindowModified();
}

void MakerWindow::closeEvent(QCloseEvent* e) {
  if (!MaybeSave()) {
    e->ignore();
    return;
  }
  cancelSave_ = true;
  saveWatcher_->waitForFinished();
  openWatcher_->waitForFinished();
  scratchWatcher_->waitForFinished();
  showPreview_->Stop();
  QSettings settings;
  settings.setValue("window/geometry", saveGeometry());
  e->accept();
}

void MakerWindow::ShowError(const QString& message) { lbError_->setText(message); }

QString MakerWindow::LastFolder() const {
  return QSettings().value("lastFolder", QDir::homePath()).toString();
}

void MakerWindow::RememberFolder(const QString& fileOrFolder) {
  const QFileInfo info(fileOrFolder);
  QSettings().setValue("lastFolder", info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

}  // namespace maker
