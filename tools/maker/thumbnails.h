// Thumbnails of the pictures in the list, decoded on worker threads at the
// smallest scale that still fills a thumbnail (JPEG's DCT scaling), so that
// adding a thousand photos leaves the window free to answer.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace maker {

// What a thumbnail's decode learnt about its file.
struct Thumbnail {
  QImage Image;   // fitted into kThumbnailSize; null when it does not decode
  int Width = 0;  // the picture's own size
  int Height = 0;
  qint64 Bytes = 0;
  QString Problem;  // why `slidesaver-pack` would refuse it; empty when it takes it
};

// Every thumbnail fits one landscape box, portrait ones too: the list gives
// all items the first one's size, and a taller icon would hide its label.
inline constexpr QSize kThumbnailSize{128, 96};

// Decodes one file as a thumbnail; runs on any thread.
Thumbnail DecodeThumbnail(const QString& path);

class ThumbnailLoader : public QObject {
  Q_OBJECT
 public:
  explicit ThumbnailLoader(QObject* parent = nullptr);
  ~ThumbnailLoader() override;
  // Queued in order of asking; Ready follows on this object's thread.
  void Request(const QString& path);
  // Drops what has not started yet.
  void CancelPending();
  int Pending() const { return pending_; }

 signals:
  void Ready(const QString& path, const maker::Thumbnail& thumbnail);

 private:
  QThreadPool pool_;
  int pending_ = 0;
};

}  // namespace maker

Q_DECLARE_METATYPE(maker::Thumbnail)
