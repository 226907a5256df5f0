// The Qt application object: message loop, timers, the application-wide
// message filter, posted calls and the end-of-session signals.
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

#include <cerrno>
#include <chrono>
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

// The QObject side of the application: sees every event (the message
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
  QtApplication(int& argc, char** argv);
  ~QtApplication() override;

  void SetTitle(const std::string& utf8) override { title_ = utf8; }
  std::string Title() const override { return title_; }
  Form& MainForm() override { return *form_; }
  std::unique_ptr<Timer> CreateTimer() override { return std::make_unique<QtTimer>(); }
  void ProcessMessages() override;
  void PrepareFrame() override { form_->PrepareFrame(); }
  void Sleep(int milliseconds) override;
  int Run() override;
  void Terminate() override;
  bool Terminated() const override { return terminated_; }
  void SetMessageFilter(MessageFilter filter) override;
  void MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) override;
  int AskPassword(const std::string& caption, const std::string& prompt, std::span<char> secret) override {
    return AskPasswordDialog(*form_, caption, prompt, secret);
  }
  gdi::Point CursorPos() const override;
  void ShowCursor(bool visible) override { form_->SetCursorHidden(!visible); }
  void GrabDesktop(gdi::Canvas& canvas) override;
  gdi::Rect NativeWindowRect(std::uint64_t window) const override;
  std::uint64_t RootWindow() const override { return x11::RootWindow(); }
  void Post(std::function<void()> fn) override;

  void OnEvent(QObject* watched, QEvent* event);
  // Whether a key event is a dialog's: the release of a key pressed in a
  // dialog of ours that has closed since (the Enter that sent a password)
  // would otherwise reach the saver as fresh input and end it, or ask again.
  bool KeyBelongsToDialog(QObject* window, bool press, quint32 scanCode);
  void OnNativeEvent(const void* xcbEvent);

 private:
  void Dispatch(const Message& message);
  void InstallSignalHandlers();
  void RemoveSignalHandlers();
  void OnSignal();
  void OnApplicationState(Qt::ApplicationState state);

  // Declared first, destroyed last: every widget and timer goes before it.
  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<EventHub> hub_;
  std::unique_ptr<QtForm> form_;
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
  // Shared so that a filter that removes itself while it runs stays alive
  // until it returns.
  std::shared_ptr<const MessageFilter> filter_;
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

QtApplication::QtApplication(int& argc, char** argv) {
  if (QCoreApplication::instance()) throw std::logic_error("a Qt application exists already");
  qapp_ = std::make_unique<QApplication>(argc, argv);
  // The program ends when its main form closes or it terminates, not when
  // its last window happens to be hidden (a message box before the form
  // is shown, say).
  QApplication::setQuitOnLastWindowClosed(false);
  hub_ = std::make_unique<EventHub>(*this);
  form_ = std::make_unique<QtForm>([this] { Terminate(); });
  qapp_->installEventFilter(hub_.get());
  qapp_->installNativeEventFilter(hub_.get());
  QObject::connect(qapp_.get(), &QGuiApplication::applicationStateChanged, hub_.get(),
                   [this](Qt::ApplicationState state) { OnApplicationState(state); });
  // What was drawn shows at the latest when the loop goes idle.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, hub_.get(),
                   [this] { form_->Present(); });
  RepeatKeysWithoutReleases();
  InstallSignalHandlers();
}

QtApplication::~QtApplication() {
  RemoveSignalHandlers();
  qapp_->removeNativeEventFilter(hub_.get());
  qapp_->removeEventFilter(hub_.get());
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
  form_->PresentFrame();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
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

void QtApplication::SetMessageFilter(MessageFilter filter) {
  filter_ = filter ? std::make_shared<const MessageFilter>(std::move(filter)) : nullptr;
}

void QtApplication::Dispatch(const Message& message) {
  if (const auto filter = filter_) (*filter)(message);
}

void QtApplication::OnEvent(QObject* watched, QEvent* event) {
  // Qt hands an input event first to the native window it arrived at, then
  // to widgets and their parents; only the first delivery is a message.
  if (!watched->isWindowType()) return;
  const QEvent::Type type = event->type();
  if (type == QEvent::Expose && watched == form_->Widget()->windowHandle()) {
    form_->Exposed();
    return;
  }
  if ((type == QEvent::Show || type == QEvent::Hide) && watched != form_->Widget()->windowHandle()) {
    form_->ModalWindowsChanged();
    return;
  }
  if (!filter_ || !event->spontaneous()) return;
  Message message;
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      // X11 repeats a held key as release and press pairs; Windows repeats
      // only the press, and a held key is no release.
      if (type == QEvent::KeyRelease && key->isAutoRepeat()) return;
      if (KeyBelongsToDialog(watched, type == QEvent::KeyPress, key->nativeScanCode())) return;
      const int virtualKey = VirtualKeyFromQt(key->key(), key->modifiers());
      const bool system = key->modifiers().testFlag(Qt::AltModifier) || IsSystemKey(virtualKey);
      if (type == QEvent::KeyPress) {
        message.message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
      } else {
        message.message = system ? WM_SYSKEYUP : WM_KEYUP;
      }
      message.wParam = static_cast<std::uint64_t>(virtualKey);
      break;
    }
    case QEvent::MouseMove: {
      const QPoint at = static_cast<const QMouseEvent*>(event)->globalPosition().toPoint();
      message.message = WM_MOUSEMOVE;
      message.lParam = MakeLParam(at.x(), at.y());
      break;
    }
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      switch (mouse->button()) {
        case Qt::LeftButton: message.message = WM_LBUTTONDOWN; break;
        case Qt::RightButton: message.message = WM_RBUTTONDOWN; break;
        case Qt::MiddleButton: message.message = WM_MBUTTONDOWN; break;
        default: return;
      }
      const QPoint at = mouse->globalPosition().toPoint();
      message.lParam = MakeLParam(at.x(), at.y());
      break;
    }
    default: return;
  }
  Dispatch(message);
}

bool QtApplication::KeyBelongsToDialog(QObject* window, bool press, quint32 scanCode) {
  const bool mainWindow = window == form_->Widget()->windowHandle();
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
  if (active_ && !active) Dispatch({WM_ACTIVATEAPP, 0, 0});
  active_ = active;
}

void QtApplication::OnNativeEvent(const void* xcbEvent) {
  if (const std::uint32_t window = x11::DestroyedWindow(xcbEvent)) form_->NativeWindowDestroyed(window);
}

void QtApplication::MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
  QMessageBox::Icon qicon = QMessageBox::NoIcon;
  if (icon == MessageBoxIcon::Information) qicon = QMessageBox::Information;
  if (icon == MessageBoxIcon::Error) qicon = QMessageBox::Critical;
  QWidget* main = form_->Widget();
  // Over a shown top-level form (the full-screen saver above all), the box
  // belongs to it and stays above it; inside another program's window it
  // stands alone.
  const bool overForm = main->isVisible() && !form_->IsEmbedded();
  Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  if (overForm && form_->IsFullScreen()) flags |= Qt::WindowStaysOnTopHint;
  QMessageBox box(qicon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  overForm ? main : nullptr, flags);
  box.exec();
}

gdi::Point QtApplication::CursorPos() const {
  const QPoint at = QCursor::pos();
  return {at.x(), at.y()};
}

void QtApplication::GrabDesktop(gdi::Canvas& canvas) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) return;
  gdi::Bitmap desktop(shot.width(), shot.height());
  for (int y = 0; y < shot.height(); ++y) {
    std::memcpy(desktop.Row(y), shot.constScanLine(y), static_cast<std::size_t>(shot.width()) * 4);
  }
  canvas.BitBlt(0, 0, desktop);
}

gdi::Rect QtApplication::NativeWindowRect(std::uint64_t window) const {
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

std::unique_ptr<forms::Application> CreateApplication(int& argc, char** argv) {
  auto app = std::make_unique<QtApplication>(argc, argv);
  CloseEarlyConnection();  // Qt's own is open now
  return app;
}

QWidget* FormWidget(forms::Form& form) {
  auto* qtForm = dynamic_cast<QtForm*>(&form);
  return qtForm ? qtForm->Widget() : nullptr;
}

}  // namespace forms::qt
