// The slideshow of the saver being made, played in a pane: the player's own
// order, fit, background, effects and transition clock (the video export's
// show, timed by the wall clock instead of a video's frames), at the pane's
// size, on a thread of its own.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <thread>

namespace maker {

class ShowPreview : public QObject {
  Q_OBJECT
 public:
  explicit ShowPreview(QObject* parent = nullptr);
  ~ShowPreview() override;
  // Plays the saver at saverPath, again and again, until Stop or the next
  // Start: drawn as on a screen of screen's size, shown shrunk to pane.
  void Start(const QString& saverPath, QSize screen, QSize pane);
  void Stop();
  bool Running() const { return worker_.joinable() && !stop_; }

 signals:
  void Frame(const QImage& image);
  // The show could not be played; the message is for the user.
  void Failed(const QString& message);

 private:
  std::thread worker_;
  std::atomic<bool> stop_{false};
};

}  // namespace maker
