#include "tools/maker/thumbnails.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>

#include "platform/pictures/picture.h"
#include "tools/savermake.h"

namespace maker {

Thumbnail DecodeThumbnail(const QString& path) {
  Thumbnail t;
  t.Bytes = QFileInfo(path).size();
  const std::string file = path.toStdString();
  try {
    // The same checks as the pack tool's, but the decode is the thumbnail's
    // own: a damaged file fails it just the same, at an eighth of the work.
    const slidesaver::MemberSource source = tools::PictureSource(file, "picture");
    pictures::PictureSize natural;
    const gdi::Bitmap small =
        pictures::LoadPictureAs(source.Path, pictures::FormatOfExtension(source.Ext),
                                {kThumbnailSize.width(), kThumbnailSize.height(), true}, &natural);
    t.Width = natural.width;
    t.Height = natural.height;
    const QImage view(reinterpret_cast<const uchar*>(small.Row(0)), small.Width(), small.Height(),
                      static_cast<qsizetype>(small.Width()) * 4, QImage::Format_RGB32);
    t.Image = view.scaled(kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (t.Image.isNull() || t.Image.width() == 0) t.Image = view.copy();
  } catch (const std::exception& e) {
    t.Problem = QString::fromStdString(e.what());
  }
  return t;
}

ThumbnailLoader::ThumbnailLoader(QObject* parent) : QObject(parent) {
  qRegisterMetaType<maker::Thumbnail>();
  pool_.setMaxThreadCount(QThread::idealThreadCount());
}

ThumbnailLoader::~ThumbnailLoader() {
  pool_.clear();
  pool_.waitForDone();
}

void ThumbnailLoader::Request(const QString& path) {
  ++pending_;
  pool_.start([path, this] {
    Thumbnail t = DecodeThumbnail(path);
    // The loader waits for its workers before it goes, so it is there.
    QMetaObject::invokeMethod(
        this,
        [this, path, t = std::move(t)] {
          pending_ = std::max(0, pending_ - 1);
          emit Ready(path, t);
        },
        Qt::QueuedConnection);
  });
}

void ThumbnailLoader::CancelPending() {
  pool_.clear();
  pending_ = 0;
}

}  // namespace maker
