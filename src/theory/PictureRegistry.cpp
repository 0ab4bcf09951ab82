// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/PictureRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// The resources live in a static library: make sure the linker keeps them.
static void InitPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace {

// Every lookup, preload, existence check and listing builds its resource path by putting this
// prefix before the picture name.
const QString kPrefix = QStringLiteral(":/pictures/");

// All state is shared process-wide and guarded by Lock. Get checks Withdrawn first, then
// Overrides, then Cache, and only then loads from the resources. Overrides are kept apart from
// Cache, so removing an override falls back to the packaged picture.
struct TRegistry {
  QMutex Lock;
  QHash<QString, QImage> Cache;
  QHash<QString, QImage> Overrides;
  QSet<QString> Withdrawn;
  bool Initialised = false;

  // Runs the resource registration once. It is called with Lock held from every entry point that
  // reads the resources.
  void Init() {
    if (Initialised) return;
    InitPictureResources();
    Initialised = true;
  }
};

// A function-local static is constructed on its first call, and C++ makes that construction
// thread-safe.
TRegistry& Registry() {
  static TRegistry r;
  return r;
}

// Returns a null image on any failure: an unopenable file, an invalid SVG, an SVG with an empty
// default size, or undecodable data. Data whose first non-blank byte is '<' is rendered as SVG;
// anything else goes through QImage's format detection.
QImage LoadPicture(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = f.readAll();
  if (data.trimmed().startsWith("<")) {  // SVG source
    QSvgRenderer svg(data);
    if (!svg.isValid()) return {};
    const QSize size = svg.defaultSize();
    if (size.isEmpty()) return {};
    // Both branches end in the premultiplied ARGB32 format, so every cached or overridden picture
    // shares one pixel format.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    svg.render(&p, QRectF(0, 0, size.width(), size.height()));
    return img;
  }
  QImage img;
  img.loadFromData(data);
  if (!img.isNull()) img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return img;
}

}  // namespace

EPictureMissing::EPictureMissing(const QString& name)
    : std::runtime_error(("Missing picture: " + name).toStdString()), Name(name) {}

namespace Pictures {

// Lock is held through the load, so two threads asking for the same uncached name decode it only
// once. The second one waits and then finds it in Cache.
QImage Get(const QString& name) {
  TRegistry& r = Registry();
  QMutexLocker guard(&r.Lock);
  r.Init();
  if (r.Withdrawn.contains(name)) {
    qCritical("Missing picture: %s", qPrintable(name));
    throw EPictureMissing(name);
  }
  auto o = r.Overrides.constFind(name);
  if (o != r.Overrides.constEnd()) return *o;
  auto c = r.Cache.constFind(name);
  if (c != r.Cache.constEnd()) return *c;
  QImage img = LoadPicture(kPrefix + name);
  if (img.isNull()) {
    qCritical("Missing picture: %s", qPrintable(name));
    throw EPictureMissing(name);
  }
  // Only successful loads are cached, so a missing name is searched for again and throws on every
  // call.
  r.Cache.insert(name, img);
  return img;
}

// Works in three phases. First, under the lock, it collects names that are not withdrawn,
// overridden, cached or already listed. Then it decodes them without the lock. Finally it re-locks
// and stores the results.
void Preload(const QStringList& names) {
  TRegistry& r = Registry();
  QStringList todo;
  {
    QMutexLocker guard(&r.Lock);
    r.Init();
    for (const QString& name : names)
      if (!r.Withdrawn.contains(name) && !r.Overrides.contains(name) && !r.Cache.contains(name) &&
          !todo.contains(name))
        todo.append(name);
  }
  if (todo.isEmpty()) return;
  // Decoding needs no lock: each picture is read and converted on its own.
  std::vector<QImage> decoded(size_t(todo.size()));
  // Each index is taken by exactly one thread through the atomic post-increment, so the decoded
  // slots are written without a lock.
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i = next++; i < todo.size(); i = next++) decoded[size_t(i)] = LoadPicture(kPrefix + todo[i]);
  };
  // With 10 names there are 3 helpers and 4 threads in all. With 2 names there is 1 helper. With 1
  // name there are none, and the caller decodes alone.
  const int helpers = std::min<int>(3, int(todo.size()) - 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < helpers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  // A Get that ran during decoding may already have cached a name, and that entry is kept. Null
  // results are skipped so that Get reports them.
  QMutexLocker guard(&r.Lock);
  for (int i = 0; i < todo.size(); ++i)
    if (!decoded[size_t(i)].isNull() && !r.Cache.contains(todo[i])) r.Cache.insert(todo[i], decoded[size_t(i)]);
}

bool Exists(const QString& name) {
  TRegistry& r = Registry();
  {
    QMutexLocker guard(&r.Lock);
    r.Init();
    if (r.Withdrawn.contains(name)) return false;
    if (r.Overrides.contains(name) || r.Cache.contains(name)) return true;
  }
  // This only tests that the file exists, so a file that fails to decode still counts here.
  return QFile::exists(kPrefix + name);
}

QImage ListItem(const QString& name, int index, QSize itemSize) {
  const QImage strip = Get(name);
  // The count comes from integer division: a 144-pixel strip with 48-pixel items holds 3 items
  // (indices 0..2), and item 2 starts at x = 96. A non-positive item width gives a count of 0, so
  // every index throws.
  const int count = itemSize.width() > 0 ? strip.width() / itemSize.width() : 0;
  if (index < 0 || index >= count)
    throw std::out_of_range(QString("Image %1 of %2 does not exist").arg(index).arg(name).toStdString());
  return strip.copy(index * itemSize.width(), 0, itemSize.width(), itemSize.height());
}

// Only the lock is taken for Init. The listing walks the compiled resources only, so overrides do
// not appear and withdrawn names still do.
QStringList Names() {
  Registry().Lock.lock();
  Registry().Init();
  Registry().Lock.unlock();
  QStringList names;
  QDirIterator it(kPrefix, QDir::Files);
  while (it.hasNext()) names << QFileInfo(it.next()).fileName();
  names.sort();
  return names;
}

// This leaves Cache and Withdrawn untouched, so a withdrawn name still throws in Get even when it
// has an override.
void SetOverride(const QString& name, const QImage& image) {
  TRegistry& r = Registry();
  QMutexLocker guard(&r.Lock);
  if (image.isNull())
    r.Overrides.remove(name);
  else
    r.Overrides.insert(name, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void ClearOverrides() {
  TRegistry& r = Registry();
  QMutexLocker guard(&r.Lock);
  r.Overrides.clear();
  r.Withdrawn.clear();
}

void Withdraw(const QString& name) {
  TRegistry& r = Registry();
  QMutexLocker guard(&r.Lock);
  r.Withdrawn.insert(name);
}

}  // namespace Pictures
