#include "FrmLogin.h"

#include "DataModule.h"
#include "ErrorReporter.h"
#include "GridView.h"
#include "MainWindow.h"
#include "WindowSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <limits>

namespace {

constexpr int kLargestColumnWidth = 10000;

// Where each grid column's width is kept, in the order the file holds them.
// Columns are found by name in the main window, whichever tab builds them.
struct ColumnWidthSetting {
    const char* section;
    const char* key;
    int defaultWidth;
    const char* column;
};

constexpr ColumnWidthSetting kColumnWidths[] = {
    {"KleimaTab", "Col1", 329, "cxGrid1DBKleimaCol1"}, {"KleimaTab", "Col2", 114, "cxGrid1DBKleimaCol2"},
    {"KleimaTab", "Col3", 115, "cxGrid1DBKleimaCol3"}, {"KleimaTab", "Col4", 102, "cxGrid1DBKleimaCol4"},
    {"ZavodTab", "Col1", 86, "cxGrid2DBZavodCol1"},    {"ZavodTab", "Col2", 105, "cxGrid2DBZavodCol2"},
    {"ZavodTab", "Col3", 91, "cxGrid2DBZavodCol3"},    {"ZavodTab", "Col4", 67, "cxGrid2DBZavodCol4"},
    {"StatTab1", "Col1", 329, "cxGrid3DBStatCol1"},    {"StatTab1", "Col2", 164, "cxGrid3DBStatCol2"},
    {"StatTab2", "Col1", 361, "cxGrid4DBStatCol1"},    {"StatTab2", "Col2", 115, "cxGrid4DBStatCol2"},
    {"SprTab1", "Col1", 311, "cxGrid5DBSprCol1"},      {"SprTab2", "Col1", 311, "cxGrid6DBSprCol1"},
    {"SprTab3", "Col1", 311, "cxGrid7DBSprCol1"},
};

// A plain decimal integer: an optional sign and digits, within the range of an int.
// Blanks around it are allowed, as the initialisation-file functions drop them.
std::optional<int> decimalInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    const bool negative = trimmed.startsWith(QLatin1Char('-'));
    if (negative || trimmed.startsWith(QLatin1Char('+')))
        i = 1;
    if (i >= trimmed.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

int readInteger(const IniFile& settings, const QString& section, const QString& key, int defaultValue)
{
    const std::optional<QString> text = settings.value(section, key);
    if (!text)
        return defaultValue;
    const std::optional<int> value = decimalInteger(*text);
    if (!value)
        throw SettingsError(QStringLiteral("'%1' is not a valid integer value").arg(*text));
    return *value;
}

int readInteger(const IniFile& settings, const char* section, const char* key, int defaultValue)
{
    return readInteger(settings, QString::fromLatin1(section), QString::fromLatin1(key), defaultValue);
}

Qt::WindowState windowStateOf(int number)
{
    switch (number) {
    case 1:
        return Qt::WindowMinimized;
    case 2:
        return Qt::WindowMaximized;
    default:
        // 0, and any number the file should not hold: a normal window the user can always reach.
        return Qt::WindowNoState;
    }
}

int numberOf(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

} // namespace

TfrmLogin::TfrmLogin(AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Регистрация"));

    Label1 = new QLabel(QStringLiteral("Добро пожаловать!"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont welcome = Label1->font();
    welcome.setBold(true);
    if (welcome.pointSizeF() > 0)
        welcome.setPointSizeF(welcome.pointSizeF() * 1.5);
    else
        welcome.setPixelSize(welcome.pixelSize() * 3 / 2);
    Label1->setFont(welcome);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Label2 = new QLabel(QStringLiteral("Укажите Ваше имя"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    fldLogin = new QLineEdit(Panel1);
    fldLogin->setObjectName(QStringLiteral("fldLogin"));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->addWidget(Label2);
    panelLayout->addWidget(fldLogin);

    btnStart = new QPushButton(QStringLiteral("Войти"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    // Enter in the name presses it.
    btnStart->setDefault(true);
    btnStart->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStart);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
    setTabOrder(fldLogin, btnStart);
    // A fixed dialog frame around a client area of the design size.
    setFixedSize(306, 159);

    connect(btnStart, &QPushButton::clicked, this, guarded([this] { btnStartClick(); }));
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The user types the name at once and presses Enter.
    fldLogin->setFocus(Qt::OtherFocusReason);
}

QString TfrmLogin::settingsPath() const
{
    return m_context.programFile(QStringLiteral("conf.ini"));
}

void TfrmLogin::btnStartClick()
{
    m_context.MyData->UserName = fldLogin->text();
    // The dialog ends even when the file cannot be written: start-up goes on with the name entered.
    const auto close = qScopeGuard([this] { done(kModalOk); });
    SaveSettings();
}

void TfrmLogin::LoadSettings()
{
    m_saved.reset();
    if (!QFileInfo::exists(settingsPath())) {
        fldLogin->clear();
        m_context.windowSystem.execDialog(*this);
    }
    if (m_saved) {
        // Registered just now: what "Войти" meant to write, also when the disk refused it.
        applySettings(*m_saved);
        return;
    }
    IniFile settings;
    try {
        settings = IniFile::load(settingsPath());
    } catch (const SettingsError&) {
        // A file that cannot be read gives the defaults, as a missing key does.
    }
    applySettings(settings);
}

void TfrmLogin::applySettings(const IniFile& settings)
{
    m_context.MyData->UserName = settings.value(QStringLiteral("Kleima"), QStringLiteral("Username"), QStringLiteral("noname"));

    TfrmMainRus* main = m_context.frmMainRus;
    const int left = readInteger(settings, "Kleima", "MainX", 0);
    const int top = readInteger(settings, "Kleima", "MainY", 0);
    const int width = readInteger(settings, "Kleima", "MainH", TfrmMainRus::kMinWidth);
    const int height = readInteger(settings, "Kleima", "MainW", TfrmMainRus::kMinHeight);
    main->move(left, top);
    // The window's minimum size raises a smaller width or height.
    main->resize(width, height);
    main->update();

    main->setWindowState(windowStateOf(readInteger(settings, "Kleima", "MainWS", 0)));

    for (const ColumnWidthSetting& setting : kColumnWidths) {
        int columnWidth = readInteger(settings, setting.section, setting.key, setting.defaultWidth);
        // A width no screen shows (none, negative, absurd) would hide the column for good.
        if (columnWidth <= 0 || columnWidth > kLargestColumnWidth)
            columnWidth = setting.defaultWidth;
        if (auto* column = main->findChild<GridColumn*>(QString::fromLatin1(setting.column)))
            column->setWidth(columnWidth);
    }
}

void TfrmLogin::SaveSettings()
{
    const QString path = settingsPath();
    IniFile settings;
    try {
        // Rewritten from what the file holds now, so that keys the program does not know stay.
        settings = IniFile::load(path);
    } catch (const SettingsError&) {
        throw SettingsError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
    }

    const TfrmMainRus* main = m_context.frmMainRus;
    const auto write = [&settings](const char* section, const char* key, const QString& value) {
        settings.setValue(QString::fromLatin1(section), QString::fromLatin1(key), value);
    };
    write("Kleima", "Username", m_context.MyData->UserName);
    write("Kleima", "MainX", QString::number(main->x()));
    write("Kleima", "MainY", QString::number(main->y()));
    write("Kleima", "MainH", QString::number(main->width()));
    write("Kleima", "MainW", QString::number(main->height()));
    write("Kleima", "MainWS", QString::number(numberOf(main->windowState())));
    for (const ColumnWidthSetting& setting : kColumnWidths) {
        const auto* column = main->findChild<GridColumn*>(QString::fromLatin1(setting.column));
        // A column the window lacks keeps what the file holds.
        const std::optional<int> kept =
            decimalInteger(settings.value(QString::fromLatin1(setting.section), QString::fromLatin1(setting.key))
                               .value_or(QString()));
        const int width = column ? column->width() : kept.value_or(setting.defaultWidth);
        write(setting.section, setting.key, QString::number(width));
    }

    m_saved = settings;
    settings.save(path);
}
