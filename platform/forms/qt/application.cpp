// The Qt application object: message loop, timers, the application-wide
// input filter, posted calls and the end-of-session signals.
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>
#include <cstring>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/forms/qt/form.h"
#include "platform/forms/qt/keyrepeat.h"
#include "platform/forms/qt/keys.h"
#include "platform/forms/qt/password.h"
#include "platform/forms/qt/qtforms.h"
#include "platform/forms/qt/x11.h"

namespace forms::qt {

namespace {

// The self-pipe the termination signals write to; read on the UI thread.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
  errno = savedErrno;
}

class QtTimer final : public Timer {
 public:
  QtTimer() {
    // Precise: a 1 ms interval means "next", and a coarse timer may also
    // fire a little early.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto handler = OnTimer) handler();
    });
  }

  void SetInterval(int milliseconds) override {
    interval_ = milliseconds;
    Update();
  }
  int Interval() const override { return interval_; }
  void SetEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
  }
  bool Enabled() const override { return enabled_; }

 private:
  // (Re)starts the period; a timer with interval 0 never fires, as a
  // Windows timer does not.
  void Update() {
    if (enabled_ && interval_ > 0) {
      timer_.start(interval_);
    } else {
      timer_.stop();
    }
  }

  QTimer timer_;
  int interval_ = 1000;
  bool enabled_ = false;
};

class QtApplication;

// The QObject side of the application: sees every event (the input
// filter), every X event (a host's window going away), and receives the
// posted calls.
class EventHub final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit EventHub(QtApplication& app) : app_(app) {}
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QtApplication& app_;
};

class QtApplication final : public Application {
 public:
  QtApplication(int& argc, char** argv, Scaling scaling);
  ~QtApplication() override;

  void SetTitle(const std::string& utf8) override { title_ = utf8; }
  std::string Title() const override { return title_; }
  Form& MainForm() override { return *form_; }
  std::unique_ptr<Timer> CreateTimer() override { return std::make_unique<QtTimer>(); }
  void ProcessMessages() override;
  void PrepareFrame() override {
    for (QtForm* form : forms_) form->PrepareFrame();
  }
  void Sleep(int milliseconds) override;
  int Run() override;
  void Terminate() override;
  bool Terminated() const override { return terminated_; }
  void SetInputFilter(InputFilter filter) override;
  void MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) override;
  int AskPassword(const std::string& caption, const std::string& prompt, std::span<char> secret) override {
    return AskPasswordDialog(FormUnderPointer(), caption, prompt, secret);
  }
  raster::Point CursorPos() const override;
  void ShowCursor(bool visible) override;
  void GrabDesktop(raster::Canvas& canvas, raster::Point origin) override;
  std::vector<raster::Rect> Monitors() const override;
  std::unique_ptr<Form> CreateMonitorForm() override;
  raster::Rect NativeWindowRect(std::uint64_t window) const override;
  std::uint64_t RootWindow() const override { return x11::RootWindow(); }
  void Post(std::function<void()> fn) override;

  void OnEvent(QObject* watched, QEvent* event);
  // The saver's form whose native window this is; nullptr for any other.
  QtForm* FormOfWindow(const QObject* window) const;
  // The form on the monitor under the pointer (the main form when none
  // is); a box or prompt appears over it.
  QtForm& FormUnderPointer() const;
  // Whether a key event is a dialog's: the release of a key pressed in a
  // dialog of ours that has closed since (the Enter that sent a password)
  // would otherwise reach the saver as fresh input and end it, or ask again.
  bool KeyBelongsToDialog(QObject* window, bool press, quint32 scanCode);
  void OnNativeEvent(const void* xcbEvent);

 private:
  void Dispatch(const InputEvent& input);
  void InstallSignalHandlers();
  void RemoveSignalHandlers();
  void OnSignal();
  void OnApplicationState(Qt::ApplicationState state);
  // Follows the monitors: OnMonitorsChanged once for changes that come
  // together.
  void WatchScreen(QScreen* screen);
  void MonitorsChanged();

  // Declared first, destroyed last: every widget and timer goes before it.
  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<EventHub> hub_;
  std::unique_ptr<QtForm> form_;
  // The main form and the monitor forms alive, the main form first.
  std::vector<QtForm*> forms_;
  QTimer monitorsChanged_;
  bool cursorHidden_ = false;
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  // Shared so that a filter that removes itself while it runs stays alive
  // until it returns.
  std::shared_ptr<const InputFilter> filter_;
  std::string title_;
  // Keys pressed in another window of ours than the main form's, not yet
  // released.
  std::set<quint32> dialogKeys_;
  bool terminated_ = false;
  bool active_ = false;
};

bool EventHub::eventFilter(QObject* watched, QEvent* event) {
  app_.OnEvent(watched, event);
  return false;  // never swallows anything
}

bool EventHub::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType == "xcb_generic_event_t") app_.OnNativeEvent(message);
  return false;
}

// Qt reads its scaling from the environment while the application is made;
// the variables are put back afterwards, so the programs we start see the
// user's own.
class ScalingEnvironment {
 public:
  explicit ScalingEnvironment(Scaling scaling) {
    if (scaling != Scaling::DevicePixels) return;
    for (Saved& v : saved_) {
      if (const char* value = std::getenv(v.name)) v.value = value;
    }
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    active_ = true;
  }
  ~ScalingEnvironment() {
    if (!active_) return;
    for (const Saved& v : saved_) {
      if (v.value) {
        setenv(v.name, v.value->c_str(), 1);
      } else {
        unsetenv(v.name);
      }
    }
  }
  ScalingEnvironment(const ScalingEnvironment&) = delete;
  ScalingEnvironment& operator=(const ScalingEnvironment&) = delete;

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::array<Saved, 3> saved_{
      {{"QT_ENABLE_HIGHDPI_SCALING", {}}, {"QT_SCALE_FACTOR", {}}, {"QT_SCREEN_SCALE_FACTORS", {}}}};
  bool active_ = false;
};

QtApplication::QtApplication(int& argc, char** argv, Scaling scaling) {
  if (QCoreApplication::instance()) throw std::logic_error("a Qt application exists already");
  {
    const ScalingEnvironment environment(scaling);
    qapp_ = std::make_unique<QApplication>(argc, argv);
  }
  // The program ends when its main form closes or it terminates, not when
  // its last window happens to be hidden (a message box before the form
  // is shown, say).
  QApplication::setQuitOnLastWindowClosed(false);
  hub_ = std::make_unique<EventHub>(*this);
  form_ = std::make_unique<QtForm>([this] { Terminate(); });
  forms_.push_back(form_.get());
  monitorsChanged_.setSingleShot(true);
  monitorsChanged_.setInterval(0);
  QObject::connect(&monitorsChanged_, &QTimer::timeout, hub_.get(), [this] {
    if (auto handler = OnMonitorsChanged) handler();
  });
  for (QScreen* screen : QGuiApplication::screens()) WatchScreen(screen);
  QObject::connect(qapp_.get(), &QGuiApplication::screenAdded, hub_.get(), [this](QScreen* screen) {
    WatchScreen(screen);
    MonitorsChanged();
  });
  QObject::connect(qapp_.get(), &QGuiApplication::screenRemoved, hub_.get(), [this] { MonitorsChanged(); });
  QObject::connect(qapp_.get(), &QGuiApplication::primaryScreenChanged, hub_.get(),
                   [this] { MonitorsChanged(); });
  qapp_->installEventFilter(hub_.get());
  qapp_->installNativeEventFilter(hub_.get());
  QObject::connect(qapp_.get(), &QGuiApplication::applicationStateChanged, hub_.get(),
                   [this](Qt::ApplicationState state) { OnApplicationState(state); });
  // What was drawn shows at the latest when the loop goes idle.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, hub_.get(),
                   [this] {
                     for (QtForm* form : forms_) form->Present();
                   });
  RepeatKeysWithoutReleases();
  InstallSignalHandlers();
}

QtApplication::~QtApplication() {
  RemoveSignalHandlers();
  qapp_->removeNativeEventFilter(hub_.get());
  qapp_->removeEventFilter(hub_.get());
  monitorsChanged_.stop();
  form_.reset();
  hub_.reset();
  qapp_.reset();
}

void QtApplication::InstallSignalHandlers() {
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
  signalNotifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, hub_.get(), [this] { OnSignal(); });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &oldTerm_);
  sigaction(SIGINT, &action, &oldInt_);
}

void QtApplication::RemoveSignalHandlers() {
  sigaction(SIGTERM, &oldTerm_, nullptr);
  sigaction(SIGINT, &oldInt_, nullptr);
  signalNotifier_.reset();
  for (int& fd : g_signalPipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void QtApplication::OnSignal() {
  unsigned char buffer[64];
  while (read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
  }
  if (auto handler = OnEndSession) {
    handler();
  } else {
    Terminate();
  }
}

void QtApplication::ProcessMessages() {
  for (QtForm* form : forms_) form->PresentFrame();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtApplication::WatchScreen(QScreen* screen) {
  QObject::connect(screen, &QScreen::geometryChanged, hub_.get(), [this] { MonitorsChanged(); });
}

void QtApplication::MonitorsChanged() { monitorsChanged_.start(); }

std::vector<raster::Rect> QtApplication::Monitors() const {
  std::vector<raster::Rect> monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  const auto add = [&monitors](const QScreen* screen) {
    const QRect g = screen->geometry();
    monitors.push_back({g.x(), g.y(), g.x() + g.width(), g.y() + g.height()});
  };
  if (primary) add(primary);
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) add(screen);
  }
  return monitors;
}

std::unique_ptr<Form> QtApplication::CreateMonitorForm() {
  auto form = std::make_unique<QtForm>(nullptr);
  QtForm* raw = form.get();
  forms_.push_back(raw);
  raw->OnDestroyed = [this, raw] { std::erase(forms_, raw); };
  raw->SetCursorHidden(cursorHidden_);
  raw->LeaveInputToMainForm();
  return form;
}

void QtApplication::ShowCursor(bool visible) {
  cursorHidden_ = !visible;
  for (QtForm* form : forms_) form->SetCursorHidden(!visible);
}

QtForm* QtApplication::FormOfWindow(const QObject* window) const {
  for (QtForm* form : forms_) {
    if (window == form->Widget()->windowHandle()) return form;
  }
  return nullptr;
}

QtForm& QtApplication::FormUnderPointer() const {
  const QPoint at = QCursor::pos();
  for (QtForm* form : forms_) {
    if (form->Widget()->isVisible() && form->Widget()->geometry().contains(at)) return *form;
  }
  return *form_;
}

void QtApplication::Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int QtApplication::Run() {
  if (terminated_) return 0;
  QApplication::exec();
  return 0;
}

void QtApplication::Terminate() {
  terminated_ = true;
  // Queued, so that the loop ends once control returns to it and not in
  // the middle of whatever asked for the end.
  QMetaObject::invokeMethod(
      hub_.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void QtApplication::SetInputFilter(InputFilter filter) {
  filter_ = filter ? std::make_shared<const InputFilter>(std::move(filter)) : nullptr;
}

void QtApplication::Dispatch(const InputEvent& input) {
  if (const auto filter = filter_) (*filter)(input);
}

void QtApplication::OnEvent(QObject* watched, QEvent* event) {
  // Qt hands an input event first to the native window it arrived at, then
  // to widgets and their parents; only the first delivery is input.
  if (!watched->isWindowType()) return;
  const QEvent::Type type = event->type();
  QtForm* form = FormOfWindow(watched);
  if (type == QEvent::Expose && form) {
    form->Exposed();
    return;
  }
  if ((type == QEvent::Show || type == QEvent::Hide) && !form) {
    form_->ModalWindowsChanged();
    return;
  }
  if (!filter_ || !event->spontaneous()) return;
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      // X11 repeats a held key as release and press pairs; Windows repeats
      // only the press, and a held key is no release.
      if (type == QEvent::KeyRelease && key->isAutoRepeat()) return;
      if (KeyBelongsToDialog(watched, type == QEvent::KeyPress, key->nativeScanCode())) return;
      Dispatch(KeyEventFromQt(key->key(), key->modifiers(), type == QEvent::KeyPress));
      return;
    }
    case QEvent::MouseMove: {
      const QPoint at = static_cast<const QMouseEvent*>(event)->globalPosition().toPoint();
      Dispatch(PointerMove{{at.x(), at.y()}});
      return;
    }
    case QEvent::MouseButtonPress: {
      // Presses only: a release ends nothing.
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      ButtonEvent press;
      switch (mouse->button()) {
        case Qt::LeftButton: press.button = MouseButton::Left; break;
        case Qt::RightButton: press.button = MouseButton::Right; break;
        case Qt::MiddleButton: press.button = MouseButton::Middle; break;
        default: return;
      }
      const QPoint at = mouse->globalPosition().toPoint();
      press.at = {at.x(), at.y()};
      Dispatch(press);
      return;
    }
    default: return;
  }
}

bool QtApplication::KeyBelongsToDialog(QObject* window, bool press, quint32 scanCode) {
  // Every monitor's window is the saver's own; any other is a dialog.
  const bool mainWindow = FormOfWindow(window) != nullptr;
  if (press) {
    if (mainWindow) {
      dialogKeys_.erase(scanCode);
    } else {
      dialogKeys_.insert(scanCode);
    }
    return false;
  }
  return dialogKeys_.erase(scanCode) != 0 && mainWindow;
}

void QtApplication::OnApplicationState(Qt::ApplicationState state) {
  const bool active = state == Qt::ApplicationActive;
  // Only losing the activation is news; gaining it happens when the window
  // is shown.
  if (active_ && !active) Dispatch(Activation{Activation::Scope::Application, false});
  active_ = active;
}

void QtApplication::OnNativeEvent(const void* xcbEvent) {
  if (const std::uint32_t window = x11::DestroyedWindow(xcbEvent)) form_->NativeWindowDestroyed(window);
}

void QtApplication::MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
  QMessageBox::Icon qicon = QMessageBox::NoIcon;
  if (icon == MessageBoxIcon::Information) qicon = QMessageBox::Information;
  if (icon == MessageBoxIcon::Error) qicon = QMessageBox::Critical;
  QtForm& owner = FormUnderPointer();
  QWidget* main = owner.Widget();
  // Over a shown top-level form (the full-screen saver above all), the box
  // belongs to it and stays above it; inside another program's window it
  // stands alone.
  const bool overForm = main->isVisible() && !owner.IsEmbedded();
  Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  if (overForm && owner.IsFullScreen()) flags |= Qt::WindowStaysOnTopHint;
  QMessageBox box(qicon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  overForm ? main : nullptr, flags);
  box.exec();
}

raster::Point QtApplication::CursorPos() const {
  const QPoint at = QCursor::pos();
  return {at.x(), at.y()};
}

void QtApplication::GrabDesktop(raster::Canvas& canvas, raster::Point origin) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || canvas.Width() <= 0 || canvas.Height() <= 0) return;
  // Window 0 is the whole root window, all monitors together.
  const QImage shot = screen->grabWindow(0, origin.x, origin.y, canvas.Width(), canvas.Height())
                          .toImage()
                          .convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) return;
  raster::Bitmap desktop(shot.width(), shot.height());
  for (int y = 0; y < shot.height(); ++y) {
    std::memcpy(desktop.Row(y), shot.constScanLine(y), static_cast<std::size_t>(shot.width()) * 4);
  }
  canvas.BitBlt(0, 0, desktop);
}

raster::Rect QtApplication::NativeWindowRect(std::uint64_t window) const {
  if (!x11::Available()) {
    // Without an X server the only window there is is the screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (window != 0 || !screen) return {};
    return {0, 0, screen->geometry().width(), screen->geometry().height()};
  }
  return x11::WindowGeometry(window);
}

void QtApplication::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      hub_.get(), [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

}  // namespace

std::unique_ptr<forms::Application> CreateApplication(int& argc, char** argv, Scaling scaling) {
  auto app = std::make_unique<QtApplication>(argc, argv, scaling);
  CloseEarlyConnection();  // Qt's own is open now
  return app;
}

QWidget* FormWidget(forms::Form& form) {
  auto* qtForm = dynamic_cast<QtForm*>(&form);
  return qtForm ? qtForm->Widget() : nullptr;
}

}  // namespace forms::qt
