// Showing a 12-megapixel photograph in the 300x225 details box: decoding with
// libjpeg's DCT scaling against decoding it whole and shrinking it afterwards;
// and six of them at the size of the factory strip's slots.

#include "JpegCodec.h"
#include "Picture.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const QSize kBox(300, 225);

// A camera-like 4000x3000 photo: smooth shading with grain, so it compresses
// like a real one (a flat colour would make every decode look cheap).
const QByteArray& bigPhoto()
{
    static const QByteArray bytes = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        quint32 seed = 1;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28) - 8;
                line[x] = qRgb(qBound(0, 150 + x / 80 + grain, 255), qBound(0, 70 + y / 60 + grain, 255),
                               qBound(0, 50 + grain, 255));
            }
        }
        return jpeg::encode(image, 85);
    }();
    return bytes;
}

void BM_HeaderOnly(benchmark::State& state)
{
    const QByteArray& bytes = bigPhoto();
    for (auto _ : state)
        benchmark::DoNotOptimize(Picture::fromBytes(bytes).size());
}
BENCHMARK(BM_HeaderOnly)->Unit(benchmark::kMicrosecond);

void BM_DctScaledIntoBox(benchmark::State& state)
{
    const Picture picture = Picture::fromBytes(bigPhoto());
    for (auto _ : state) {
        const QImage image = picture.decode(kBox);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["jpeg_KiB"] = double(bigPhoto().size()) / 1024.0;
}
BENCHMARK(BM_DctScaledIntoBox)->Unit(benchmark::kMillisecond);

void BM_WholeDecodeThenScale(benchmark::State& state)
{
    const QByteArray& bytes = bigPhoto();
    for (auto _ : state) {
        const QImage whole = jpeg::decode(bytes, QSize(), nullptr);
        const QImage image = whole.scaled(kBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WholeDecodeThenScale)->Unit(benchmark::kMillisecond);

// A factory's strip shows six stamps at slot size: what a click on a factory
// whose stamps are all 12-megapixel photographs costs in decoding.
void BM_SixStripSlots(benchmark::State& state)
{
    const QSize slot(122, 100);
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            const QImage image = Picture::fromBytes(bigPhoto()).decode(slot);
            benchmark::DoNotOptimize(image.constBits());
        }
    }
}
BENCHMARK(BM_SixStripSlots)->Unit(benchmark::kMillisecond);

// What a plain QImage::fromData would cost, for comparison.
void BM_QtReaderWholeThenScale(benchmark::State& state)
{
    const QByteArray& bytes = bigPhoto();
    for (auto _ : state) {
        const QImage whole = QImage::fromData(bytes, "JPEG");
        const QImage image = whole.scaled(kBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QtReaderWholeThenScale)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
