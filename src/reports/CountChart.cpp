/*
 * Draws a horizontal bar chart of a Query's rows, one bar per name with its count. It keeps the
 * largest counts and sums the rest into a single bar. It rebuilds whenever the query opens and
 * empties itself when the query closes. m_bars holds the bars last drawn, and its emptiness
 * decides whether the context menu's PNG save is offered.
 */
#include "CountChart.h"

#include "ErrorReporter.h"
#include "Query.h"
#include "WindowSystem.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QHorizontalBarSeries>
#include <QMenu>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

// Label of the bar that sums every row beyond the first kShownBars.
const QString kOthers = QStringLiteral("прочие");

} // namespace

CountChart::CountChart(Query& query, QString nameField, QString countField, QString pictureName,
                       WindowSystem& windows, QWidget* parent)
    : QWidget(parent), m_query(query), m_nameField(std::move(nameField)), m_countField(std::move(countField)),
      m_pictureName(std::move(pictureName)), m_windows(windows)
{
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(2, 2, 2, 2));
    m_chart->setBackgroundRoundness(0);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    // The menu is the chart's own, not the view's.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(&m_query, &Query::opened, this, guarded([this] { rebuild(); }));
    connect(&m_query, &Query::closed, this, [this] { clear(); });
    // The query may already be open, so its opened signal has passed; build once now.
    if (m_query.isOpen())
        rebuild();
}

QList<QPair<QString, qint64>> CountChart::barsFor(const QList<QPair<QString, qint64>>& rows)
{
    QList<QPair<QString, qint64>> sorted = rows;
    // Largest count first; the stable sort keeps rows with equal counts in query order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (sorted.size() <= kShownBars)
        return sorted;
    QList<QPair<QString, qint64>> bars = sorted.mid(0, kShownBars);
    qint64 rest = 0;
    // Were kShownBars 2, counts 5, 2, 3 would give bars 5, 3 and прочие 2.
    for (qsizetype i = kShownBars; i < sorted.size(); ++i)
        rest += sorted.at(i).second;
    bars.append({kOthers, rest});
    return bars;
}

void CountChart::clear()
{
    // Emptying m_bars also disables the save action in the context menu.
    m_bars.clear();
    m_chart->removeAllSeries();
    // Axes are removed as well as series so that each rebuild adds exactly one pair and none stack
    // up.
    for (QAbstractAxis* axis : m_chart->axes())
        m_chart->removeAxis(axis);
}

void CountChart::rebuild()
{
    clear();
    const int nameColumn = m_query.fieldIndex(m_nameField);
    const int countColumn = m_query.fieldIndex(m_countField);
    // A missing field leaves the chart empty instead of failing.
    if (nameColumn < 0 || countColumn < 0)
        return;
    QList<QPair<QString, qint64>> rows;
    for (int row = 0; row < m_query.recordCount(); ++row)
        rows.append({m_query.valueAt(row, nameColumn).toString(), m_query.valueAt(row, countColumn).toLongLong()});
    m_bars = barsFor(rows);

    // A horizontal chart draws its first category at the bottom: the largest goes in last.
    auto* set = new QBarSet(QString());
    QStringList names;
    for (auto bar = m_bars.crbegin(); bar != m_bars.crend(); ++bar) {
        *set << double(bar->second);
        // A name may repeat or be empty; the axis needs each category once.
        QString name = bar->first.isEmpty() ? QStringLiteral("(без названия)") : bar->first;
        // The zero-width space makes repeats distinct yet look the same: two "A" become "A" and
        // "A" followed by U+200B.
        while (names.contains(name))
            name += QChar(0x200B);
        names << name;
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    m_chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(names);
    // Names are what the chart is read by: whole, in a small font, rather than cut to "...".
    categories->setTruncateLabels(false);
    QFont small = categories->labelsFont();
    // Labels take 80% of the axis font, but never less than 6 points: 9 pt becomes 7.2 pt, and 7
    // pt becomes 6 pt.
    small.setPointSizeF(qMax(6.0, small.pointSizeF() * 0.8));
    categories->setLabelsFont(small);
    m_chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%d"));
    values->setMin(0);
    m_chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    // Runs after the series is attached, so the nice range is rounded from the drawn counts.
    values->applyNiceNumbers();
}

void CountChart::saveAsPng(const QString& path) const
{
    // Captures the view as it is shown, so the picture has the widget's current size.
    const QPixmap picture = m_view->grab();
    if (!picture.save(path, "PNG"))
        throw std::runtime_error(
            QStringLiteral("Не удалось записать файл %1: нет права на запись или диск заполнен.").arg(path).toStdString());
}

void CountChart::saveAsPngAsked()
{
    const QString path = m_windows.saveFile({QStringLiteral("Сохранить диаграмму"), m_pictureName});
    // An empty path ends the save without writing anything.
    if (path.isEmpty())
        return;
    saveAsPng(path);
}

void CountChart::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* save = menu.addAction(QStringLiteral("Сохранить как PNG..."));
    save->setEnabled(!m_bars.isEmpty());
    connect(save, &QAction::triggered, this, guarded([this] { saveAsPngAsked(); }));
    menu.exec(event->globalPos());
}
