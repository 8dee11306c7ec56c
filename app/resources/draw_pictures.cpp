// Draws every picture of the program and writes them as PNG files into the
// folder given on the command line. The PNG files are committed; run this
// (the `pictures` target) only after changing a drawing.

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// One palette for all pictures, so the glyphs, icon and banner read as a set.
namespace colour {
const QColor folderBack(0xD6, 0x98, 0x1C);
const QColor folderFront(0xF5, 0xC3, 0x42);
const QColor folderLight(0xFD, 0xE4, 0x8C);
const QColor folderEdge(0x8E, 0x5C, 0x0A);
const QColor handle(0xA8, 0x68, 0x30);
const QColor handleDark(0x5A, 0x33, 0x12);
const QColor straw(0xEC, 0xC2, 0x55);
const QColor strawDark(0x96, 0x66, 0x18);
const QColor band(0xC8, 0x2B, 0x24);
const QColor red(0xDA, 0x28, 0x1E);
const QColor redDark(0x80, 0x10, 0x0A);
const QColor navy(0x17, 0x2E, 0x66);
const QColor blue(0x2C, 0x6C, 0xC0);
const QColor sky(0x9C, 0xD4, 0xF6);
const QColor treeLine(0x80, 0x80, 0x80);
}  // namespace colour

using Drawing = std::function<void(QPainter &)>;

QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage render(int width, int height, const Drawing &draw)
{
    QImage image = blankImage(width, height);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    draw(painter);
    return image;
}

// Only fonts that ship with the build machine keep the output reproducible;
// the fallbacks are there so the program still runs elsewhere.
QFont pictureFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("FreeSans")});
    font.setStyleHint(QFont::SansSerif, QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    return font;
}

QPainterPath sparklePath(QPointF centre, qreal radius)
{
    const qreal waist = radius * 0.18;
    QPainterPath path(centre + QPointF(0, -radius));
    path.quadTo(centre + QPointF(waist, -waist), centre + QPointF(radius, 0));
    path.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, radius));
    path.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-radius, 0));
    path.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -radius));
    return path;
}

void drawSparkle(QPainter &p, QPointF centre, qreal radius, qreal edge)
{
    p.setPen(QPen(colour::blue, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(1, colour::sky);
    p.setBrush(glow);
    p.drawPath(sparklePath(centre, radius));
}

// The emblem, in a 256 x 256 design square. `edge` is the outline width in
// design units, thicker for small sizes so the outlines survive scaling.
void drawEmblem(QPainter &p, qreal edge)
{
    const QPen outline(colour::folderEdge, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // Folder back with its tab.
    QPainterPath back;
    back.addRoundedRect(QRectF(20, 50, 92, 40), 12, 12);
    back.addRoundedRect(QRectF(20, 68, 200, 148), 14, 14);
    p.setPen(outline);
    p.setBrush(colour::folderBack);
    p.drawPath(back.simplified());

    // A sheet of paper inside the open folder.
    p.setPen(QPen(QColor(0xA0, 0xA8, 0xB4), edge * 0.7));
    p.setBrush(QColor(0xFB, 0xFC, 0xFE));
    p.drawRect(QRectF(40, 80, 160, 60));

    // Folder front, slanted as if open.
    QPainterPath front;
    front.moveTo(44, 108);
    front.lineTo(238, 108);
    front.lineTo(222, 216);
    front.lineTo(20, 216);
    front.closeSubpath();
    QLinearGradient frontFill(0, 108, 0, 216);
    frontFill.setColorAt(0, colour::folderLight);
    frontFill.setColorAt(1, colour::folderFront);
    p.setPen(outline);
    p.setBrush(frontFill);
    p.drawPath(front);

    // The broom leans across the folder, bristles down to the left.
    p.save();
    p.translate(168, 118);
    p.rotate(32);
    QLinearGradient wood(-9, 0, 9, 0);
    wood.setColorAt(0, colour::handle.lighter(130));
    wood.setColorAt(1, colour::handle);
    p.setPen(QPen(colour::handleDark, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(-9, -128, 18, 150), 9, 9);

    QPainterPath bristles;
    bristles.moveTo(-22, 26);
    bristles.lineTo(22, 26);
    bristles.lineTo(48, 108);
    bristles.quadTo(0, 120, -48, 108);
    bristles.closeSubpath();
    QLinearGradient strawFill(-48, 0, 48, 0);
    strawFill.setColorAt(0, colour::straw.lighter(112));
    strawFill.setColorAt(1, colour::straw.darker(108));
    p.setPen(QPen(colour::strawDark, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(strawFill);
    p.drawPath(bristles);
    p.setPen(QPen(colour::strawDark, std::max(edge * 0.6, 4.0), Qt::SolidLine, Qt::RoundCap));
    for (int i = -2; i <= 2; ++i)
        p.drawLine(QPointF(i * 7.0, 40), QPointF(i * 17.0, 104));

    p.setPen(QPen(colour::redDark, edge, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour::band);
    p.drawRoundedRect(QRectF(-25, 12, 50, 20), 6, 6);
    p.restore();

    drawSparkle(p, QPointF(54, 32), 30, edge * 0.8);
    drawSparkle(p, QPointF(108, 22), 15, edge * 0.7);
}

QImage icon(int size)
{
    return render(size, size, [size](QPainter &p) {
        p.scale(size / 256.0, size / 256.0);
        drawEmblem(p, std::max(6.0, 256.0 / size * 1.1));
    });
}

// The pixels of a picture designed at `designed` pixels, drawn at `percent`,
// rounded as the Windows window rounds its sizes, so each one fits its place.
int scaledSize(int designed, int percent) { return (designed * percent + 50) / 100; }

// A picture designed in 96-dpi pixels, drawn anew at `percent` of that size.
QImage renderScaled(int width, int height, int percent, const Drawing &draw)
{
    return render(scaledSize(width, percent), scaledSize(height, percent), [percent, &draw](QPainter &p) {
        p.scale(percent / 100.0, percent / 100.0);
        draw(p);
    });
}

// Opaque, so it is written as a plain true-colour image.
QImage banner(int percent)
{
    constexpr int width = 85;
    constexpr int height = 250;
    return renderScaled(width, height, percent, [](QPainter &p) {
        QLinearGradient sky(0, 0, 0, height);
        sky.setColorAt(0, colour::navy);
        sky.setColorAt(0.55, colour::blue);
        sky.setColorAt(1, colour::blue.lighter(125));
        // One pixel over: a size rounded up leaves a part of a pixel beyond the design.
        p.fillRect(QRect(0, 0, width + 1, height + 1), sky);

        // A soft sweep of light across the middle.
        QPainterPath sweep;
        sweep.moveTo(0, 150);
        sweep.cubicTo(30, 120, 60, 170, width, 110);
        sweep.lineTo(width, 150);
        sweep.cubicTo(60, 200, 30, 160, 0, 200);
        sweep.closeSubpath();
        p.fillPath(sweep, QColor(255, 255, 255, 28));

        for (const auto &[x, y, r] : {std::tuple{12.0, 92.0, 4.0}, {70.0, 120.0, 3.0}, {16.0, 228.0, 3.0}})
            p.fillPath(sparklePath(QPointF(x, y), r), QColor(255, 255, 255, 170));

        p.save();
        p.translate(12.5, 8);
        p.scale(60 / 256.0, 60 / 256.0);
        drawEmblem(p, 9);
        p.restore();

        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.drawLine(QPointF(10, 76.5), QPointF(width - 10, 76.5));

        // The name reads from bottom to top, centred across the width and
        // filling the room below the rule, from 84 down to 242.
        const QString name = QStringLiteral("Belmarin");
        constexpr qreal room = 158;
        QFont font = pictureFont(36, QFont::Bold);
        while (QFontMetricsF(font).tightBoundingRect(name).width() > room - 6)
            font.setPixelSize(font.pixelSize() - 1);
        const QRectF box = QFontMetricsF(font).tightBoundingRect(name);
        const qreal baseline = (width - box.height()) / 2 - box.top();
        const qreal start = 242 - (room - box.width()) / 2 - box.left();
        p.setFont(font);
        p.translate(baseline, start);
        p.rotate(-90);
        p.setPen(QColor(0, 0, 20, 110));
        p.drawText(QPointF(1.5, 2), name);
        p.setPen(Qt::white);
        p.drawText(QPointF(0, 0), name);
    }).convertToFormat(QImage::Format_RGB32);
}

QImage logo(int percent)
{
    return renderScaled(69, 32, percent, [](QPainter &p) {
        p.save();
        p.scale(32 / 256.0, 32 / 256.0);
        drawEmblem(p, 256.0 / 32 * 1.1);
        p.restore();

        const QFont font = pictureFont(21, QFont::Black);
        const QString letters = QStringLiteral("BM");
        const QRectF box = QFontMetricsF(font).tightBoundingRect(letters);
        const QPointF origin(35 + (34 - box.width()) / 2 - box.left(), 24);
        QLinearGradient ink(0, origin.y() + box.top(), 0, origin.y());
        ink.setColorAt(0, colour::blue);
        ink.setColorAt(1, colour::navy);
        QPainterPath text;
        text.addText(origin, font, letters);
        p.fillPath(text, ink);

        p.setPen(Qt::NoPen);
        p.setBrush(colour::folderFront);
        p.drawRoundedRect(QRectF(36, 27, 32, 3), 1.5, 1.5);
    });
}

// A stroke with a darker rim, so a thin coloured line stays crisp on any
// button face.
void drawRimmedStroke(QPainter &p, const QPainterPath &path, QColor fill, QColor rim, qreal width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(rim, width + 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(fill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// The buttons' glyphs are designed on a 16-pixel square and drawn anew at
// each size the Windows window needs, so outlines stay sharp.
QImage renderGlyph(int size, const Drawing &draw)
{
    return render(size, size, [size, &draw](QPainter &p) {
        p.scale(size / 16.0, size / 16.0);
        draw(p);
    });
}

QImage scanGlyph(int size)
{
    return renderGlyph(size, [](QPainter &p) {
        QPainterPath tick(QPointF(2.5, 8.5));
        tick.lineTo(6, 12.2);
        tick.lineTo(13.5, 3.2);
        drawRimmedStroke(p, tick, colour::red, colour::redDark, 2.4);
    });
}

QImage closeGlyph(int size)
{
    return renderGlyph(size, [](QPainter &p) {
        QPainterPath cross(QPointF(4, 4));
        cross.lineTo(12, 12);
        cross.moveTo(12, 4);
        cross.lineTo(4, 12);
        drawRimmedStroke(p, cross, colour::red, colour::redDark, 2.4);
    });
}

QImage cleanGlyph(int size)
{
    return renderGlyph(size, [](QPainter &p) {
        p.translate(9, 7);
        p.rotate(38);
        p.setPen(QPen(colour::handleDark, 0.8));
        p.setBrush(colour::handle);
        p.drawRoundedRect(QRectF(-1, -8.5, 2, 9.5), 1, 1);

        QPainterPath bristles;
        bristles.moveTo(-2.2, 1.8);
        bristles.lineTo(2.2, 1.8);
        bristles.lineTo(4.4, 7.2);
        bristles.lineTo(-4.4, 7.2);
        bristles.closeSubpath();
        p.setPen(QPen(colour::strawDark, 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour::straw);
        p.drawPath(bristles);
        p.setPen(QPen(colour::strawDark, 0.6));
        p.drawLine(QPointF(0, 2.5), QPointF(0, 6.8));

        p.setPen(QPen(colour::redDark, 0.6));
        p.setBrush(colour::band);
        p.drawRect(QRectF(-2.4, 0.4, 4.8, 1.6));
        p.resetTransform();
        p.fillPath(sparklePath(QPointF(3.5, 3.5), 3.2), colour::blue);
    });
}

// Folder tree drawn pixel by pixel: antialiased folders blur at these sizes.
// Designed on a 16-pixel grid whose lines fall on whole pixels at any size.
class PixelGrid {
public:
    PixelGrid(QPainter &p, int size) : p_(p), size_(size) {}
    void fill(int x, int y, int width, int height, QColor colour)
    {
        const QPoint from(at(x), at(y));
        p_.fillRect(QRect(from, QPoint(at(x + width), at(y + height)) - QPoint(1, 1)), colour);
    }

private:
    int at(int designed) const { return (designed * size_ + 8) / 16; }
    QPainter &p_;
    int size_;
};

void pixelFolder(PixelGrid &grid, int x, int y, int width, int height)
{
    const QColor rim = colour::folderEdge.lighter(125);
    grid.fill(x + 1, y, 3, 1, rim);
    grid.fill(x, y + 1, width, height, rim);
    grid.fill(x + 1, y + 2, width - 2, height - 2, colour::folderFront);
    grid.fill(x + 1, y + 2, width - 2, 1, colour::folderLight);
}

QImage viewGlyph(int size)
{
    QImage image = blankImage(size, size);
    QPainter p(&image);
    PixelGrid grid(p, size);
    pixelFolder(grid, 0, 0, 7, 5);
    for (int y = 7; y <= 13; y += 2)
        grid.fill(2, y, 1, 1, colour::treeLine);
    for (int x = 4; x <= 6; x += 2) {
        grid.fill(x, 9, 1, 1, colour::treeLine);
        grid.fill(x, 13, 1, 1, colour::treeLine);
    }
    pixelFolder(grid, 7, 6, 9, 4);
    pixelFolder(grid, 7, 11, 9, 4);
    return image;
}

QImage helpGlyph(int size)
{
    return renderGlyph(size, [](QPainter &p) {
        QRadialGradient ball(QPointF(6, 5), 10);
        ball.setColorAt(0, colour::sky);
        ball.setColorAt(1, colour::blue);
        p.setPen(QPen(colour::navy, 1));
        p.setBrush(ball);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));

        const QFont font = pictureFont(12, QFont::Bold);
        const QString mark = QStringLiteral("?");
        const QRectF box = QFontMetricsF(font).tightBoundingRect(mark);
        QPainterPath text;
        text.addText(QPointF(8 - box.center().x(), 8 - box.center().y()), font, mark);
        p.fillPath(text, Qt::white);
    });
}

// The disabled look: a flat grey copy set on a white copy shifted one design
// pixel down and right, as if pressed into the button face.
QImage disabled(const QImage &normal)
{
    QImage grey = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int v = 110 + qGray(line[x]) * 70 / 255;
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }

    QImage highlight = normal.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&highlight);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(highlight.rect(), Qt::white);
    }

    QImage result = blankImage(normal.width(), normal.height());
    QPainter p(&result);
    const int shift = (normal.width() + 8) / 16;
    p.drawImage(shift, shift, highlight);
    p.drawImage(0, 0, grey);
    return result;
}

bool save(const QDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    const auto format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.convertToFormat(format).save(path, "PNG"))
        return true;
    QTextStream(stderr) << "cannot write " << path << '\n';
    return false;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Fonts need a GUI application, but there is no screen to draw on.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const QFontInfo used(pictureFont(12, QFont::Bold));
    if (used.family() != QStringLiteral("DejaVu Sans"))
        QTextStream(stderr) << "DejaVu Sans missing, drawing with " << used.family() << "; text will differ\n";

    std::vector<std::pair<QString, QImage>> pictures = {
        {QStringLiteral("icon32.png"), icon(32)},
        {QStringLiteral("icon48.png"), icon(48)},
        {QStringLiteral("icon256.png"), icon(256)},
    };
    // The Windows window's scales: 100 % keeps the plain name, as the Qt
    // window uses it; the others add the percentage or the glyph's size.
    for (const int percent : {100, 125, 150, 200}) {
        const auto name = [percent](const char *picture) {
            return percent == 100 ? QStringLiteral("%1.png").arg(QLatin1String(picture))
                                  : QStringLiteral("%1-%2.png").arg(QLatin1String(picture)).arg(percent);
        };
        pictures.emplace_back(name("banner"), banner(percent));
        pictures.emplace_back(name("logo"), logo(percent));
    }
    for (const int size : {16, 20, 24, 32}) {
        const auto name = [size](const char *glyph) {
            return size == 16 ? QStringLiteral("%1.png").arg(QLatin1String(glyph))
                              : QStringLiteral("%1-%2.png").arg(QLatin1String(glyph)).arg(size);
        };
        const QImage scan = scanGlyph(size);
        const QImage clean = cleanGlyph(size);
        const QImage view = viewGlyph(size);
        pictures.emplace_back(name("scan"), scan);
        pictures.emplace_back(name("scan-disabled"), disabled(scan));
        pictures.emplace_back(name("clean"), clean);
        pictures.emplace_back(name("clean-disabled"), disabled(clean));
        pictures.emplace_back(name("view"), view);
        pictures.emplace_back(name("view-disabled"), disabled(view));
        pictures.emplace_back(name("help"), helpGlyph(size));
        pictures.emplace_back(name("close"), closeGlyph(size));
    }

    bool ok = true;
    for (const auto &[name, image] : pictures)
        ok = save(dir, name, image) && ok;
    return ok ? 0 : 1;
}
