// The selected effect played between the panel's two sample pictures, the
// way the player's settings dialog previews it, on a thread of its own so
// that the window never waits for a frame.
#pragma once

#include <QImage>
#include <QObject>
#include <atomic>
#include <mutex>
#include <thread>

namespace maker {

class EffectPreview : public QObject {
  Q_OBJECT
 public:
  EffectPreview(int width, int height, QObject* parent = nullptr);
  ~EffectPreview() override;
  // Ends the running preview at its next frame and plays effect next.
  void Play(int effect);

 signals:
  // A frame to show; comes on this object's thread.
  void Frame(const QImage& image);

 private:
  void Run(int effect);
  int width_, height_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool toggle_ = false;
};

}  // namespace maker
