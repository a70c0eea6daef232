// make_demo_catalogue <output.mdb> [stamps=60]
//
// Writes a new catalogue file with real-looking places, brickworks and stamps,
// each stamp with a JPEG photograph drawn here (a brick face with the
// inscription pressed in) and one collection record. The same arguments always
// give the same content.
//
// Small counts (the default) are for looking at the program: a few dozen
// named brickworks, each stamp with a photograph of its own, three of them
// 12-megapixel. From 2,000 stamps on the catalogue is shaped like a real big
// one, for measuring the program under load: per 20,000 stamps about 2,000
// brickworks, and 5 countries, 80 provinces, 600 cities; every stamp has a
// photograph of its own of 30-50 KB, and ten are 12-megapixel photographs of
// 3-5 MB, the first six of them on one brickworks (the strip's six slots).

#include "SeededRandom.h"
#include "Connection.h"
#include "DbError.h"
#include "JpegCodec.h"
#include "Schema.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Creates a new catalogue file filled with deterministic demo content: main checks the arguments,
// refuses an existing path, creates the empty catalogue, opens it and runs fill inside one
// transaction, removing the file if anything throws. fill builds the place dictionaries, the
// brickworks list and the number of stamps per brickworks, then inserts each brickworks, its
// stamps with a JPEG photograph each and one collection record per stamp. Photographs come from
// PhotoSource, which shares fill's single Random so every draw shifts all later content, or, from
// kLargeFrom stamps on, from LargePhotoSource. LargePhotoSource draws batches on several threads,
// each picture from a seed of its own stamp index.
constexpr int kDefaultStamps = 60;
// Upper bound that main enforces on the stamp-count argument; larger or negative values exit with
// 2.
constexpr int kMaxStamps = 1000000;
// Only used by PhotoSource, that is, below kLargeFrom; with the default of 60 stamps every stamp
// gets a freshly drawn photograph.
constexpr int kOwnPhotos = 60;                 // stamps up to here get a photo of their own
// From stamp kOwnPhotos on, at most this many 320x240 pictures are drawn and then reused, keyed by
// inscription text.
constexpr int kPoolPhotos = 40;                // later stamps share these small ones
// Positions in the running stamp order across all brickworks, not per brickworks; all lie below
// kOwnPhotos, so they only replace an own photo.
constexpr int kBigPhotoStamps[] = {4, 23, 41}; // 4000x3000, as a modern camera takes them
// fill switches both the dictionary sizes and the photo source on this threshold, so 1,999 stamps
// still give a small catalogue.
constexpr int kLargeFrom = 2000;               // from here on, the shape of a real big catalogue
// Five countries are the four named ones plus kExtraCountry (fill asserts it); provinces and
// cities are topped up with generated names to these totals.
constexpr int kLargeCountries = 5, kLargeProvinces = 80, kLargeCities = 600;
// Mean stamps per brickworks in a big catalogue: brickworks = ceil(stamps / 10), so 20,000 stamps
// give 2,000 brickworks.
constexpr int kLargeStampsPerWorks = 10;
// Total 12-megapixel photographs in a big catalogue: kLargeBigOnOneWorks on one brickworks and the
// rest spread evenly through the stamps.
constexpr int kLargeBigPhotos = 10;
// fill gives brickworks index 1 at least this many stamps, so all six big photographs fit on it,
// starting at stamp index perWorks[0].
constexpr int kLargeBigOnOneWorks = 6;         // the brickworks right after the first

// ---------------------------------------------------------------- content

struct Country {
    const char* name;
};
struct Province {
    const char* name;
    // The value is a position in kCountries, so reordering kCountries changes which country each
    // province belongs to.
    int country; // index into kCountries
};
struct City {
    const char* name;
    // fill copies kCities first into its cities list, so this index also names the parent in
    // kProvinces there.
    int province; // index into kProvinces
};

// Order matters: kProvinces refers to these by position (0 Russia, 1 Belarus, 2 Finland, 3
// Estonia), and fill inserts them in this order.
const Country kCountries[] = {{"Россия"}, {"Беларусь"}, {"Финляндия"}, {"Эстония"}};

const Province kProvinces[] = {
    {"Санкт-Петербургская губерния", 0}, {"Московская губерния", 0},  {"Тверская губерния", 0},
    {"Новгородская губерния", 0},        {"Псковская губерния", 0},   {"Ярославская губерния", 0},
    {"Лифляндская губерния", 3},         {"Эстляндская губерния", 3}, {"Минская губерния", 1},
    {"Выборгская губерния", 2},
};

// The positions here (0 to 15) are the city values used by curatedWorks, because fill puts these
// cities first in the same order.
const City kCities[] = {
    {"Санкт-Петербург", 0},
    {"Шлиссельбургский уезд", 0},
    {"Царскосельский уезд", 0},
    {"Москва", 1},
    {"Подольский уезд", 1},
    {"Тверь", 2},
    {"Вышний Волочёк", 2},
    {"Новгород", 3},
    {"Боровичи", 3},
    {"Псков", 4},
    {"Ярославль", 5},
    {"Рыбинск", 5},
    {"Юрьев", 6},
    {"Ревель", 7},
    {"Минск", 8},
    {"Выборг", 9},
};

// Stems of place names for the dictionaries of a big catalogue: a town "Никольск",
// "Новоникольск", a district "Никольский уезд", a province "Никольская губерния".
const char* const kPlaceStems[] = {
    "Николь",   "Покров",    "Троиц",     "Успен",     "Вознесен", "Преображен", "Богородиц", "Благовещен",
    "Спас",     "Рождествен", "Ильин",    "Петров",    "Иванов",   "Алексеев",   "Михайлов",  "Георгиев",
    "Дмитров",  "Сергиев",   "Павлов",    "Андреев",   "Васильев", "Григорьев",  "Константинов", "Фёдоров",
    "Борисов",  "Глебов",    "Белозер",   "Краснояр",  "Камен",    "Лесн",       "Озер",      "Берёзов",
    "Сосн",     "Дубров",    "Ольхов",    "Липец",     "Клён",     "Рябинов",    "Черемшан",  "Калинов",
    "Волж",     "Окск",      "Донск",     "Днепров",   "Двин",     "Сухон",      "Шексн",     "Мологск",
    "Ветлуж",   "Унж",       "Костром",   "Вятск",     "Камск",    "Чусов",      "Уфимск",    "Сокол",
    "Ворон",    "Журавл",    "Лебедин",   "Орлов",     "Ястреб",   "Кречет",     "Соболь",    "Куний",
    "Медвеж",   "Волчан",    "Лисич",     "Бобров",    "Ершов",    "Щучь",       "Окунев",    "Сомов",
    "Гороховец", "Репн",     "Ржев",      "Овсян",     "Льнян",    "Конопл",     "Гречан",    "Пшенич",
};
// Appended only in a big catalogue, as the fifth country, so generated provinces may belong to it.
const char* const kExtraCountry = "Польша";

// The stem is index modulo the 80 stems and the prefix is the round (index / 80) modulo 6, so
// names repeat after 480 indices; e.g. index 81 gives stem "Покров", round 1, prefix "Ново", town
// "Новопокровск". Round 0 keeps the stem's capital; other rounds lower-case it after the prefix.
// Any kind other than 0 or 1 gives a district.
QString placeName(int index, int kind /* 0 province, 1 town, 2 district */)
{
    const QString stem = QString::fromUtf8(kPlaceStems[size_t(index) % std::size(kPlaceStems)]);
    const int round = index / int(std::size(kPlaceStems));
    const QString prefixes[] = {QString(), QStringLiteral("Ново"), QStringLiteral("Старо"),
                                QStringLiteral("Верхне"), QStringLiteral("Нижне"), QStringLiteral("Красно")};
    const QString prefix = prefixes[round % 6];
    const QString base = prefix.isEmpty() ? stem : prefix + stem.toLower();
    if (kind == 0)
        return base + QStringLiteral("ская губерния");
    if (kind == 1)
        return base + QStringLiteral("ск");
    return base + QStringLiteral("ский уезд");
}

struct Works {
    // The " " form is what initial() treats as blank, so such a name yields no initial in an
    // inscription.
    QString lastName, firstName, middleName; // an unknown name is stored as " "
    // Index into fill's combined cities list (named cities first, then generated ones), not into
    // kCities alone.
    int city;
    QString address;
    QString comment; // CR LF breaks
    // Stamp s of a brickworks uses inscription s modulo this count, so the list must never be
    // empty; each curated entry has at least one and each generated one at least two.
    QStringList inscriptions;
};

// An empty list gives an empty string, and an empty line gives a blank line between CR LF pairs,
// as in the Зотов entry.
QString crlf(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// Twenty named brickworks, always inserted first, so a catalogue has at least twenty brickworks
// even with zero stamps; their city values must stay valid positions in kCities.
std::vector<Works> curatedWorks()
{
    // Turns the UTF-8 literals into QStrings and joins the comment lines with CR LF; the
    // inscriptions are taken as they are.
    auto w = [](const char* l, const char* f, const char* m, int city, const char* address, QStringList comment,
                QStringList marks) {
        return Works{QString::fromUtf8(l),
                     QString::fromUtf8(f),
                     QString::fromUtf8(m),
                     city,
                     QString::fromUtf8(address),
                     crlf(comment),
                     marks};
    };
    return {
        w("Баженов", "Николай", "Степанович", 0, "Шлиссельбургский тракт, 12",
          {"Завод основан в 1869 г.", "Кирпич шёл на постройки Охты и Невской заставы."}, {"БАЖЕНОВЪ", "Н.Б."}),
        w("Ливин", "Андрей", "Фёдорович", 1, "с. Ивановское, на левом берегу Невы",
          {"Один из крупнейших заводов на Неве.", "Клеймо встречается в двух размерах."}, {"ЛИВИНЪ", "А.Л."}),
        w("Стрелков", "Никанор", "Савельевич", 2, "д. Кузьмино", {"Клеймо оттиснуто неглубоко."}, {"Н.С."}),
        w("Зотов", "Тимофей", "Ильич", 5, "Затьмацкая сторона, у пристани",
          {"Работал с 1880-х гг. до 1914 г.", "", "Сведения со слов местных жителей."}, {"З.Т.", "ЗОТОВЪ"}),
        w("Шемякин", "Борис", "Петрович", 6, "у Цнинского канала", {"Кирпич отправляли баржами в столицу."}, {"Б.Ш."}),
        w("Кокорев", "Василий", "Александрович", 3, "Дорогомиловская застава",
          {"Владел также винными откупами.", "Кирпич хорошего обжига, тёмно-красный."}, {"КОКОРЕВЪ", "В.К."}),
        w("Губонин", "Пётр", "Ионович", 4, "ст. Подольск", {"Известный подрядчик железных дорог."}, {"П.Г."}),
        w("Полежаев", "Игнатий", "Лукич", 7, "Софийская сторона, Прусская ул., 3", {}, {"И.П.", "ПОЛЕЖАЕВЪ"}),
        w("Окулов", "Семён", "Ермолаевич", 8, "на р. Мсте, выше порогов",
          {"Боровичская огнеупорная глина.", "Часть кирпича огнеупорная, светлая."}, {"С.О.", "ОКУЛОВЪ"}),
        w("Прянишников", "Фёдор", "Кузьмич", 9, "Завеличье", {"Клеймо в рамке."}, {"Ф.П."}),
        w("Вахромеев", "Иван", "Александрович", 10, "Которосльная набережная, 20",
          {"Городской голова Ярославля.", "Заводы при имении."}, {"И.В.", "ВАХРОМѢЕВЪ"}),
        w("Журавлёв", "Мартын", "Прохорович", 11, "Выгонная ул.", {"Клеймо с годом."}, {"М.Ж.", "М.Ж. 1898"}),
        w("Фишер", "Карл", " ", 12, "Рижская ул., 40",
          {"Немецкий подданный, отчество не известно.", "Клеймо латиницей."}, {"C.FISCHER", "К.Ф."}),
        w("Лутер", "Александр", "Мартынович", 13, "Вана-Каламая", {"Позднее фабрика фанеры."}, {"А.Л.", "LUTHER"}),
        w("Любанский", "Антон", "Игнатьевич", 14, "Комаровка", {"Кирпич с примесью гравия."}, {"А.Л.", "Л."}),
        w("Хакман", "Вильгельм", "Карлович", 15, "Сорвали", {"Финская фирма.", "Клеймо латиницей."},
          {"HACKMAN", "W.H."}),
        w("Морозов", "Савва", "Тимофеевич", 5, "у Тверской мануфактуры", {"Кирпич для фабричных корпусов."},
          {"С.М.", "Т-ВО С.М."}),
        w("Гучков", "Фёдор", "Алексеевич", 3, "Преображенская застава", {}, {"Ф.Г."}),
        w("Сорокин", "Яков", "Дмитриевич", 11, "Ягодная слобода", {"Сведения неполные.", "Место завода уточняется."},
          {"Я.С."}),
        w("Чудинов", "Ефим", "Васильевич", 8, "д. Опеченский Посад", {"Клеймо с точками между буквами."},
          {"Е.Ч.", "ЧУДИНОВЪ"}),
    };
}

// Name lists for the brickworks of a large catalogue.
const std::vector<QString> kLastNames = {
    "Аксёнов",  "Белов",        "Волков",    "Горбунов",     "Демидов",  "Ерохин",    "Жуков",  "Захаров",   "Ильин",
    "Карпов",   "Лапин",        "Мамонтов",  "Носов",        "Орлов",    "Попов",     "Рябов",  "Сазонов",   "Тихонов",
    "Уваров",   "Фомин",        "Хлебников", "Цветков",      "Чижов",    "Шубин",     "Щукин",  "Юдин",      "Яковлев",
    "Бахрушин", "Рукавишников", "Елисеев",   "Солодовников", "Найдёнов", "Третьяков", "Хлудов", "Абрикосов",
};
const std::vector<QString> kFirstNames = {"Алексей", "Василий", "Григорий", "Дмитрий", "Егор",    "Иван",
                                          "Козьма",  "Лука",    "Матвей",   "Никита",  "Осип",    "Павел",
                                          "Прохор",  "Савва",   "Тимофей",  "Фёдор",   "Харитон", "Яков"};
const std::vector<QString> kPatronymics = {"Алексеевич", "Васильевич", "Григорьевич", "Дмитриевич", "Егорович",
                                           "Иванович",   "Козьмич",    "Лукич",       "Матвеевич",  "Никитич",
                                           "Осипович",   "Павлович",   "Прохорович",  "Саввич",     "Фёдорович"};
const std::vector<QString> kPlacesOfWorks = {"д. Горка",        "с. Никольское", "у пристани",     "на р. Волхове",
                                             "у ж.-д. станции", "Заречная ул.",  "Кирпичный пер.", "на выгоне"};
const std::vector<QString> kWorksNotes = {
    "Кирпич хорошего обжига.",         "Клеймо в рамке.",  "Клеймо без рамки, буквы крупные.",
    "Сведения из адресной книги.",     "Работал недолго.", "Кирпич светлый, с примесью извести.",
    "Встречается на постройках уезда."};
const std::vector<QString> kItemNotes = {"Найден на берегу реки.",   "Из разобранной печи.",
                                         "Половинка, клеймо целое.", "Подарок знакомого собирателя.",
                                         "Оттиск смазан.",           "Со строительной площадки."};

// Upper-cases the surname, writes Ё as Е and adds a hard sign after a final consonant; e.g.
// "Аксёнов" becomes "АКСЕНОВЪ", while a final vowel or soft sign gets nothing.
QString surnameMark(const QString& lastName)
{
    QString mark = lastName.toUpper();
    mark.replace(u'Ё', u'Е');
    const QString consonants = QStringLiteral("БВГДЖЗКЛМНПРСТФХЦЧШЩ");
    if (!mark.isEmpty() && consonants.contains(mark.back()))
        mark += u'Ъ'; // pre-reform spelling, as on the bricks
    return mark;
}

// Blank or whitespace-only names give an empty string, so " " contributes nothing; otherwise the
// first letter upper-cased plus a dot, e.g. "Савва" gives "С.".
QString initial(const QString& name)
{
    return name.trimmed().isEmpty() ? QString() : name.trimmed().left(1).toUpper() + u'.';
}

// The draws happen in a fixed order on fill's Random, so adding or reordering a draw here changes
// every brickworks and stamp generated after it. Inscriptions are always the two-initial form and
// the surname mark, e.g. "И.П." and "ПОПОВЪ", with a three-initial form in about 30 % of cases;
// about 15 % of brickworks get no comment.
Works generatedWorks(Random& random, int cityCount)
{
    Works works;
    works.lastName = random.pick(kLastNames);
    works.firstName = random.pick(kFirstNames);
    works.middleName = random.pick(kPatronymics);
    // cityCount is the size of fill's cities list, so the result is a valid index there.
    works.city = random.below(cityCount);
    works.address = random.pick(kPlacesOfWorks);
    if (random.chance(0.4))
        works.address += QStringLiteral(", %1").arg(random.between(1, 60));
    QStringList comment{QStringLiteral("Основан в %1 г.").arg(random.between(1850, 1905))};
    if (random.chance(0.6))
        comment << random.pick(kWorksNotes);
    works.comment = random.chance(0.15) ? QString() : crlf(comment);
    works.inscriptions = {initial(works.firstName) + initial(works.lastName), surnameMark(works.lastName)};
    if (random.chance(0.3))
        works.inscriptions << initial(works.firstName) + initial(works.middleName) + initial(works.lastName);
    return works;
}

// ---------------------------------------------------------------- photographs

QColor brickColour(Random& random)
{
    // Hue 4-20 with high saturation keeps every brick in red to orange-brown shades.
    return QColor::fromHsv(random.between(4, 20), random.between(150, 215), random.between(135, 200));
}

// Value noise on a coarse grid, bilinearly smoothed: clay blotches that JPEG
// compresses well, plus a little per-pixel grain.
void fillTexture(QImage& image, const QColor& base, int grain, Random& random)
{
    // The noise grid has one value per cell of at least 8 px, e.g. width 500 gives 25 px cells and
    // a 22-column grid.
    const int w = image.width(), h = image.height();
    const int cell = qMax(8, w / 20);
    // The two extra columns and rows let interpolation read gx + 1 and gy + 1 at the last pixel:
    // for width 500 the last pixel has gx 19, and 20 is still inside the 22 columns.
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<float> grid(size_t(gw) * size_t(gh));
    for (float& v : grid)
        v = float(random.unit() * 2.0 - 1.0);
    // One value is taken from Random and per-pixel grain comes from a local linear congruential
    // sequence, so the number of Random draws does not grow with the image size.
    quint32 seed = quint32(random.next());
    const int r0 = base.red(), g0 = base.green(), b0 = base.blue();
    // The two grid rows bracketing the current pixel row are copied once per row instead of
    // indexed per pixel.
    std::vector<float> rowA(static_cast<size_t>(gw)), rowB(static_cast<size_t>(gw));
    for (int y = 0; y < h; ++y) {
        const int gy = y / cell;
        const float fy = float(y % cell) / float(cell);
        for (int gx = 0; gx < gw; ++gx) {
            rowA[size_t(gx)] = grid[size_t(gy * gw + gx)];
            rowB[size_t(gx)] = grid[size_t((gy + 1) * gw + gx)];
        }
        // The caller must pass an RGB32 image; writing each scan line as QRgb relies on that
        // format.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int gx = x / cell;
            const float fx = float(x % cell) / float(cell);
            const float top = rowA[size_t(gx)] + (rowA[size_t(gx + 1)] - rowA[size_t(gx)]) * fx;
            const float bottom = rowB[size_t(gx)] + (rowB[size_t(gx + 1)] - rowB[size_t(gx)]) * fx;
            seed = seed * 1664525u + 1013904223u;
            // The top byte of the sequence modulo 2 * grain + 1 gives grain in -grain..grain, e.g.
            // -6..6 for grain 6; grain 0 turns it off.
            const int noise = grain ? int(seed >> 24) % (2 * grain + 1) - grain : 0;
            // The bilinear value lies in -1..1, so blotches shift the colour by up to ±22 before
            // grain.
            const int shade = int((top + (bottom - top) * fy) * 22.0f) + noise;
            // Green and blue move by 70 % and 60 % of the shade, so blotches change the warmth of
            // the clay as well as its brightness.
            line[x] = qRgb(qBound(0, r0 + shade, 255), qBound(0, g0 + shade * 7 / 10, 255),
                           qBound(0, b0 + shade * 6 / 10, 255));
        }
    }
}

void drawSpecks(QPainter& painter, const QSize& size, const QColor& base, Random& random)
{
    painter.setPen(Qt::NoPen);
    // Speck count scales with area: 500x375 gives 75 specks, 4000x3000 gives 4,800.
    const int count = size.width() * size.height() / 2500;
    // Radii are in units of width / 400, so specks keep the same look at every photo size.
    const double unit = size.width() / 400.0;
    for (int i = 0; i < count; ++i) {
        // About 70 % are dark pores in the brick colour; the rest are pale beige grains.
        const bool pore = random.chance(0.7);
        QColor c = pore ? base.darker(random.between(135, 190)) : QColor(235, 220, 190);
        c.setAlpha(random.between(90, 200));
        painter.setBrush(c);
        const double r = unit * (pore ? 0.6 + random.unit() * 1.8 : 0.4 + random.unit() * 1.0);
        painter.drawEllipse(QPointF(random.unit() * size.width(), random.unit() * size.height()), r, r * 0.8);
    }
}

// The inscription pressed into the clay: a dark body, its upper-left wall in
// shadow and its lower-right wall catching the light.
void drawMark(QPainter& painter, const QSize& size, const QString& text, const QColor& base, Random& random)
{
    // The text is laid out at a fixed 100 px and then scaled to the photo, so the font size never
    // depends on the image.
    QFont font(random.chance(0.5) ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    font.setStretch(random.between(80, 105));
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    // The smaller of two fits: 45-75 % of the width or 42 % of the height, so long inscriptions
    // are limited by width and short ones by height.
    const double scale =
        qMin(size.width() * (0.45 + random.unit() * 0.3) / bounds.width(), size.height() * 0.42 / bounds.height());

    painter.save();
    // The centre moves by up to ±4 % of each side and the text turns by up to ±4 degrees.
    painter.translate(size.width() / 2.0 + (random.unit() - 0.5) * size.width() * 0.08,
                      size.height() / 2.0 + (random.unit() - 0.5) * size.height() * 0.08);
    painter.rotate((random.unit() - 0.5) * 8.0);
    painter.scale(scale, scale);
    // Applied last, in path units, so the centre of the text's bounds lands on the shifted image
    // centre before rotation and scaling.
    painter.translate(-bounds.center());
    // Wall width in image pixels (at least 1, width / 220), divided by scale to become path units;
    // e.g. 4000 px wide gives about 18 px.
    const double depth = qMax(1.0, size.width() / 220.0) / scale;

    if (random.chance(0.35)) { // a recessed frame round the letters
        // Padding is taken from the text height on all four sides, so single letters and long
        // words get equally spaced frames.
        const QRectF frame = bounds.adjusted(-bounds.height() * 0.35, -bounds.height() * 0.3, bounds.height() * 0.35,
                                             bounds.height() * 0.3);
        painter.setPen(QPen(base.darker(150), depth * 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, depth * 3, depth * 3);
    }
    painter.setPen(Qt::NoPen);
    // Drawing order gives the relief: the light copy offset down-right, the shadow copy up-left,
    // then the body on top, leaving only the two edges visible.
    painter.setBrush(base.lighter(135));
    painter.drawPath(path.translated(depth, depth));
    painter.setBrush(base.darker(230));
    painter.drawPath(path.translated(-depth * 0.6, -depth * 0.6));
    painter.setBrush(base.darker(165));
    painter.drawPath(path);
    painter.restore();
}

QImage stampImage(const QSize& size, const QString& text, int grain, Random& random)
{
    // RGB32 is the format fillTexture writes into directly.
    QImage image(size, QImage::Format_RGB32);
    const QColor base = brickColour(random);
    fillTexture(image, base, grain, random);
    {
        // The painter lives in its own block so painting has ended before the image is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSpecks(painter, size, base, random);
        drawMark(painter, size, text, base, random);
        // Light falling from one side, as in a photograph taken on site.
        QLinearGradient light(0, 0, size.width(), size.height());
        light.setColorAt(0, QColor(255, 255, 255, 28));
        light.setColorAt(1, QColor(0, 0, 0, 45));
        // The gradient runs from top-left to bottom-right, lightening one corner and darkening the
        // other over the whole picture.
        painter.fillRect(image.rect(), light);
    }
    return image;
}

QByteArray stampPhoto(const QSize& size, const QString& text, int grain, int quality, Random& random)
{
    // Drawing and encoding happen together; quality is the JPEG quality passed to the codec.
    return jpeg::encode(stampImage(size, text, grain, random), quality);
}

QSize demoPhotoSize(Random& random)
{
    const int width = random.between(400, 800);
    // 80 % of photos are 4:3; the rest have height 55-100 % of the width, raised to at least 300
    // px, e.g. width 420 at 55 % gives 231, stored as 300.
    const int height = random.chance(0.8) ? width * 3 / 4 : width * random.between(55, 100) / 100;
    return QSize(width, qMax(300, height));
}

// Draws what a stamp shows, or hands out a shared picture once past the own-photo budget.
class PhotoSource {
public:
    // Holds a reference to fill's Random, so every photo drawn here consumes draws from the same
    // sequence as the catalogue content and changes what follows.
    explicit PhotoSource(Random& random) : m_random(random) {}

    // Checked in this order: the three big stamps, then own photos below kOwnPhotos, then the pool
    // by text. Once the pool holds 40 pictures, a new text gets the picture at stampIndex modulo
    // 40 in drawing order, e.g. stamp 205 gets the sixth one drawn, showing another inscription.
    QByteArray photoFor(int stampIndex, const QString& text)
    {
        for (int big : kBigPhotoStamps)
            if (stampIndex == big)
                return stampPhoto(QSize(4000, 3000), text, 6, 82, m_random);
        if (stampIndex < kOwnPhotos)
            return stampPhoto(demoPhotoSize(m_random), text, 6, 85, m_random);
        if (m_pool.contains(text))
            return m_pool.value(text);
        if (m_pool.size() < kPoolPhotos) {
            const QByteArray photo = stampPhoto(QSize(320, 240), text, 3, 75, m_random);
            m_pool.insert(text, photo);
            m_poolOrder.push_back(photo);
            return photo;
        }
        return m_poolOrder[size_t(stampIndex % kPoolPhotos)];
    }

private:
    Random& m_random;
    // Maps an inscription to its shared picture, so equal texts after kOwnPhotos reuse one
    // drawing.
    QHash<QString, QByteArray> m_pool;
    // Same pictures in insertion order, for lookup by stampIndex modulo kPoolPhotos.
    std::vector<QByteArray> m_poolOrder;
};

// Every stamp of a big catalogue has a photograph of its own, 30-50 KB as a
// phone's picture cut to the stamp; drawn from a seed of its own, so that
// several threads can draw them and the content still does not depend on how.
QByteArray largeCatalogueSmallPhoto(int stampIndex, const QString& text)
{
    // The seed depends only on the stamp index, so a picture is the same whichever thread draws it
    // and in whatever order.
    Random random(0x50484F544Full ^ (quint64(stampIndex) * 0x9E3779B97F4A7C15ull));
    const int width = random.between(460, 560);
    const QSize size(width, width * 3 / 4);
    // Heavier grain (6-9) than the demo photos, which makes the JPEG larger.
    const QImage image = stampImage(size, text, random.between(6, 9), random);
    // The quality that brings this picture into 30-50 KB, as the camera's size varies.
    int quality = 92;
    QByteArray photo = jpeg::encode(image, quality);
    while (photo.size() < 30 * 1024 && quality < 97)
        photo = jpeg::encode(image, quality += 3);
    while (photo.size() > 50 * 1024 && quality > 40)
        photo = jpeg::encode(image, quality -= 6);
    return photo;
}

QByteArray largeCatalogueBigPhoto(int stampIndex, const QString& text)
{
    // A different seed constant from the small photos, still only the stamp index mixed in, so big
    // photos stay independent of threading.
    Random random(0x42494750484Full ^ quint64(stampIndex));
    // Grain 16 at quality 93 makes these the heavy photographs of a big catalogue.
    return stampPhoto(QSize(4000, 3000), text, 16, 93, random);
}

// Draws the photographs of a big catalogue a batch ahead, on all cores.
class LargePhotoSource {
public:
    // Both vectors are indexed by stamp index and must cover every stamp, in the order fill
    // inserts them.
    LargePhotoSource(std::vector<QString> texts, std::vector<bool> big)
        : m_texts(std::move(texts)), m_big(std::move(big))
    {
    }

    // A request outside the current window redraws a batch starting there; fill asks in increasing
    // order, so each batch is drawn once and served 256 times.
    QByteArray photoFor(int stampIndex)
    {
        if (stampIndex < m_first || stampIndex >= m_first + int(m_batch.size()))
            drawBatchFrom(stampIndex);
        return m_batch[size_t(stampIndex - m_first)];
    }

private:
    void drawBatchFrom(int first)
    {
        // The last batch is shorter: for 20,000 stamps the batch starting at 19,968 holds 32.
        constexpr int kBatch = 256;
        m_first = first;
        m_batch.assign(size_t(qMin(kBatch, int(m_texts.size()) - first)), QByteArray());
        // hardware_concurrency may report 0, hence at least one thread.
        const int threads = qMax(1, int(std::thread::hardware_concurrency()));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([this, t, threads] {
                for (size_t i = size_t(t); i < m_batch.size(); i += size_t(threads)) {
                    const int index = m_first + int(i);
                    m_batch[i] = m_big[size_t(index)] ? largeCatalogueBigPhoto(index, m_texts[size_t(index)])
                                                      : largeCatalogueSmallPhoto(index, m_texts[size_t(index)]);
                }
            });
        for (std::thread& worker : workers)
            worker.join();
    }

    std::vector<QString> m_texts;
    std::vector<bool> m_big;
    int m_first = 0;
    std::vector<QByteArray> m_batch;
};

// ---------------------------------------------------------------- database

class Statement {
public:
    // Prepares on construction and throws DbError with SQLite's message if the SQL does not
    // compile; the statement is finalized in the destructor and cannot be copied.
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text, since the UTF-8 buffer is a local that dies on
    // return.
    Statement& text(int i, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        check(sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Binds a 64-bit integer; each binder returns *this so calls chain into run().
    Statement& integer(int i, qint64 value)
    {
        check(sqlite3_bind_int64(m_stmt, i, value));
        return *this;
    }
    Statement& blob(int i, const QByteArray& value)
    {
        // The pool's bytes outlive the statement's step, so SQLite need not copy them.
        check(sqlite3_bind_blob(m_stmt, i, value.constData(), int(value.size()), SQLITE_STATIC));
        return *this;
    }
    // Expects SQLITE_DONE, as for inserts and updates; reset and cleared bindings let the same
    // statement be reused with new values. It returns the connection's last inserted rowid, which
    // for an update is that of an earlier insert.
    qint64 run()
    {
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail();
    }
    // Every failure becomes a DbError carrying the connection's latest error message.
    [[noreturn]] void fail() { throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db))); }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs SQL without bound values; SQLite's own message is freed before throwing, and errmsg is used
// when none was returned.
void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw DbError(message);
    }
}

// Filled by fill and printed by main; inCollection and duplicates count collection records,
// photoBytes the JPEG bytes stored.
struct Counts {
    int countries = 0, provinces = 0, cities = 0, works = 0, stamps = 0, inCollection = 0, duplicates = 0;
    qint64 photoBytes = 0;
};

// Must run inside a transaction on a catalogue that already has the tables it inserts into. All
// content comes from one fixed seed, so the same stamp count always gives the same rows, as long
// as the order of Random draws stays unchanged.
Counts fill(sqlite3* db, int stampCount)
{
    Random random(0x4B4C45494D41ull); // "KLEIMA"
    Counts counts;

    Statement insertCountry(db, "insert into sprStrana (tStrana) values (?1)");
    Statement insertProvince(db, "insert into sprGubernia (tGubernia, lnkStrana) values (?1, ?2)");
    Statement insertCity(db, "insert into sprGorod (tGorod, lnkGubernia) values (?1, ?2)");
    Statement insertWorks(db, "insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tAddress, tLName, tFName, tMName, "
                              "mComment, tCode, dtCreated) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ' ', ?9)");
    Statement insertStamp(db, "insert into Kleima (lnkZavod, tText, tPhoto, tCode) values (?1, ?2, ?3, ' ')");
    Statement insertItem(
        db, "insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner, mComment) values (?1, ?2, ?3, ?4, ?5)");
    Statement linkStamp(db, "update Kleima set lnkItemsCol = ?1 where idKleimo = ?2");

    // The dictionaries: the named places, and in a big catalogue generated ones up to its size.
    const bool large = stampCount >= kLargeFrom;
    // Parent links are held as positions in these lists and turned into database ids only when
    // inserted.
    std::vector<QString> countryNames;
    std::vector<std::pair<QString, int>> provinces, cities; // name, parent index
    for (const Country& c : kCountries)
        countryNames.push_back(QString::fromUtf8(c.name));
    for (const Province& p : kProvinces)
        provinces.emplace_back(QString::fromUtf8(p.name), p.country);
    for (const City& c : kCities)
        cities.emplace_back(QString::fromUtf8(c.name), c.province);
    if (large) {
        countryNames.push_back(QString::fromUtf8(kExtraCountry));
        // Most provinces in the first country, as the named ones are.
        for (int i = 0; int(provinces.size()) < kLargeProvinces; ++i)
            provinces.emplace_back(placeName(i, 0),
                                   random.chance(0.6) ? 0 : random.below(int(countryNames.size())));
        // Cities grow to 600 (16 named, 584 generated); every third index becomes a district, and
        // parents are drawn from all 80 provinces.
        for (int i = 0; int(cities.size()) < kLargeCities; ++i)
            cities.emplace_back(placeName(i, i % 3 == 2 ? 2 : 1), random.below(int(provinces.size())));
    }
    Q_ASSERT(!large || int(countryNames.size()) == kLargeCountries);

    std::vector<qint64> countryIds, provinceIds, cityIds;
    // Parents are inserted before children, so each child's parent id is already in the id vector
    // at its parent's position.
    for (const QString& name : countryNames)
        countryIds.push_back(insertCountry.text(1, name).run());
    for (const auto& [name, country] : provinces)
        provinceIds.push_back(insertProvince.text(1, name).integer(2, countryIds[size_t(country)]).run());
    for (const auto& [name, province] : cities)
        cityIds.push_back(insertCity.text(1, name).integer(2, provinceIds[size_t(province)]).run());
    counts.countries = int(countryIds.size());
    counts.provinces = int(provinceIds.size());
    counts.cities = int(cityIds.size());

    // About one brickworks to three stamps (to ten in a big catalogue); the named ones first.
    std::vector<Works> allWorks = curatedWorks();
    const int perWorksMean = large ? kLargeStampsPerWorks : 3;
    // Ceiling division, never below the 20 named brickworks: 60 stamps give 20, 20,000 give 2,000,
    // and 0 stamps still give 20.
    const int worksCount = qMax(int(allWorks.size()), (stampCount + perWorksMean - 1) / perWorksMean);
    while (int(allWorks.size()) < worksCount)
        allWorks.push_back(generatedWorks(random, int(cities.size())));

    // Stamps per brickworks: 1 to 5 each (1 to 19 in a big catalogue) while they last, the rest
    // round the list; a few brickworks at the end may have none yet, as in a real catalogue.
    std::vector<int> perWorks(allWorks.size(), 0);
    int left = stampCount;
    // Each brickworks gets its drawn count until the stamps run out; once left is zero, the rest
    // get 0.
    for (size_t w = 0; w < perWorks.size(); ++w) {
        int n = random.between(1, large ? 2 * kLargeStampsPerWorks - 1 : 5);
        // Needed so that stamps perWorks[0] to perWorks[0] + 5 all belong to brickworks 1 when the
        // big photos are assigned.
        if (large && w == 1)
            n = qMax(n, kLargeBigOnOneWorks);
        perWorks[w] = qMin(left, n);
        left -= perWorks[w];
    }
    // If the draws gave too few stamps, the remainder goes one each round the list from the start;
    // there are always at least 20 brickworks, so the modulo is safe.
    for (size_t i = 0; left > 0; i = (i + 1) % perWorks.size(), --left)
        ++perWorks[i];

    // A big catalogue's photographs: the texts first, so that they can be drawn ahead in parallel.
    std::unique_ptr<LargePhotoSource> largePhotos;
    if (large) {
        // Built in exactly the insertion loop's order and with its modulo rule, so texts[i] is the
        // inscription of stamp i.
        std::vector<QString> texts;
        for (size_t w = 0; w < allWorks.size(); ++w)
            for (int s = 0; s < perWorks[w]; ++s)
                texts.push_back(allWorks[w].inscriptions[s % allWorks[w].inscriptions.size()]);
        std::vector<bool> big(texts.size(), false);
        // The first six stamps of brickworks 1.
        for (int i = 0; i < kLargeBigOnOneWorks; ++i)
            big[size_t(perWorks[0] + i)] = true;
        // The remaining four at stampCount / 5 times 1 to 4, e.g. 4,000, 8,000, 12,000 and 16,000
        // for 20,000 stamps.
        for (int i = 1; i <= kLargeBigPhotos - kLargeBigOnOneWorks; ++i)
            big[size_t(stampCount / (kLargeBigPhotos - kLargeBigOnOneWorks + 1) * i)] = true;
        largePhotos = std::make_unique<LargePhotoSource>(std::move(texts), std::move(big));
    }

    // A fixed starting time keeps the stored dates reproducible; each brickworks is saved 7 hours
    // after the previous one, plus up to three random days.
    const QDateTime firstSave(QDate(2011, 9, 3), QTime(10, 15, 0));
    // Constructed in both modes but only asked for photos when largePhotos is empty.
    PhotoSource photos(random);
    const QString owner = QStringLiteral("Коллекционер");
    int stampIndex = 0;
    for (size_t w = 0; w < allWorks.size(); ++w) {
        const Works& entry = allWorks[w];
        // Province and country are derived from the city's parent chain, so the three links of a
        // brickworks always agree.
        const int province = cities[size_t(entry.city)].second;
        const QDateTime saved = firstSave.addSecs(qint64(w) * 3600 * 7 + random.below(3600 * 24 * 3));
        // Country comes from the province's parent index, the ids from the vectors filled above.
        const qint64 worksId = insertWorks.integer(1, countryIds[size_t(provinces[size_t(province)].second)])
                                   .integer(2, provinceIds[size_t(province)])
                                   .integer(3, cityIds[size_t(entry.city)])
                                   .text(4, entry.address)
                                   .text(5, entry.lastName)
                                   .text(6, entry.firstName)
                                   .text(7, entry.middleName)
                                   .text(8, entry.comment)
                                   .text(9, saved.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                   .run();
        ++counts.works;

        for (int s = 0; s < perWorks[w]; ++s, ++stampIndex) {
            // Inscriptions cycle: a brickworks with two inscriptions and five stamps gives A, B,
            // A, B, A.
            const QString text = entry.inscriptions[s % entry.inscriptions.size()];
            // In a small catalogue drawing the photo consumes Random draws before the collection
            // record's draws.
            const QByteArray photo =
                largePhotos ? largePhotos->photoFor(stampIndex) : photos.photoFor(stampIndex, text);
            // The blob is bound without copying; photo lives until after run() returns.
            const qint64 stampId = insertStamp.integer(1, worksId).text(2, text).blob(3, photo).run();
            counts.photoBytes += photo.size();

            // Mostly held; duplicates only of what is held.
            const bool inCollection = random.chance(0.7);
            const bool duplicate = inCollection && random.chance(0.35);
            QString note;
            if (random.chance(0.45)) {
                QStringList lines{random.pick(kItemNotes)};
                if (random.chance(0.5))
                    lines << QStringLiteral("Записано %1.").arg(saved.date().addDays(s).toString("dd.MM.yyyy"));
                note = crlf(lines);
            }
            const qint64 itemId = insertItem.integer(1, stampId)
                                      .integer(2, inCollection ? 1 : 0)
                                      .integer(3, duplicate ? 1 : 0)
                                      .text(4, owner)
                                      .text(5, note)
                                      .run();
            // The item needs the stamp id, so the stamp is inserted first and then pointed back at
            // its item.
            linkStamp.integer(1, itemId).integer(2, stampId).run();
            ++counts.stamps;
            // The bools add as 0 or 1.
            counts.inCollection += inCollection;
            counts.duplicates += duplicate;
        }
    }
    return counts;
}

int usage()
{
    // Exit code 2 marks wrong use, as in the other argument checks.
    std::fprintf(stderr, "usage: make_demo_catalogue <output.mdb> [stamps=%d]\n", kDefaultStamps);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // One required path and one optional stamp count.
    if (argc < 2 || argc > 3)
        return usage();
    const QString path = QString::fromLocal8Bit(argv[1]);
    int stampCount = kDefaultStamps;
    if (argc == 3) {
        bool ok = false;
        // toInt rejects non-numbers and overflow through ok, which the check below turns into exit
        // code 2.
        stampCount = QString::fromLocal8Bit(argv[2]).toInt(&ok);
        if (!ok || stampCount < 0 || stampCount > kMaxStamps) {
            std::fprintf(stderr, "make_demo_catalogue: the number of stamps must be 0 to %d, not \"%s\"\n", kMaxStamps,
                         argv[2]);
            return 2;
        }
    }
    // Refusing an existing path also means the cleanup below can only ever remove a file this run
    // created.
    if (QFileInfo::exists(path)) {
        std::fprintf(stderr, "make_demo_catalogue: %s already exists; not overwriting it\n", argv[1]);
        return 2;
    }

    // Drawing text needs a GUI application; no display is needed for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before any QFont or QPainterPath text is used in fill.
    QGuiApplication app(argc, argv);

    QElapsedTimer timer;
    timer.start();
    Counts counts;
    try {
        // fill relies on the catalogue's tables existing after this call.
        createEmptyCatalogue(path);
        Connection connection;
        connection.openOrCreate(path);
        sqlite3* db = connection.handle();
        // One transaction for every insert: far faster than one per row, and a failure rolls back
        // everything.
        exec(db, "begin");
        try {
            counts = fill(db, stampCount);
            exec(db, "commit");
        } catch (...) {
            // The rollback's own result is ignored so that the original exception is the one
            // rethrown.
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const DbError& error) {
        std::fprintf(stderr, "make_demo_catalogue: %s\n", qPrintable(error.message()));
        QFile::remove(path); // leave nothing half-made behind
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_demo_catalogue: %s\n", error.what());
        QFile::remove(path);
        return 1;
    }

    // Sizes are in MiB and time is the elapsed time of creating and filling, not of argument
    // checking.
    std::printf("%s: %d countries, %d provinces, %d cities, %d brickworks, %d stamps (%d in the collection, %d "
                "duplicates), %.1f MB of photographs in %.1f s\n",
                qPrintable(path), counts.countries, counts.provinces, counts.cities, counts.works, counts.stamps,
                counts.inCollection, counts.duplicates, double(counts.photoBytes) / (1024.0 * 1024.0),
                double(timer.elapsed()) / 1000.0);
    return 0;
}
