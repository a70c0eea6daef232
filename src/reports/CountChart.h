#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class Query;
class WindowSystem;
class QChart;
class QChartView;

// A bar chart of the counts a statistics table shows: the largest first, the first
// kShownBars of them and one bar "прочие" for the rest. It reads the rows of the table's own
// query when that opens and empties when it closes, so it follows the table and recomputes
// nothing. Its context menu saves it as a PNG picture.
class CountChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownBars = 20;

    CountChart(Query& query, QString nameField, QString countField, QString pictureName, WindowSystem& windows,
               QWidget* parent = nullptr);

    // The bars as shown, top to bottom: name and count.
    QList<QPair<QString, qint64>> bars() const { return m_bars; }
    // Writes the chart as a PNG picture; throws std::runtime_error when the file cannot be written.
    void saveAsPng(const QString& path) const;
    // "Сохранить как PNG...": asks for the file, then saves.
    void saveAsPngAsked();

    // The bars for rows of (name, count): largest first, ties in the rows' order, the rest summed.
    static QList<QPair<QString, qint64>> barsFor(const QList<QPair<QString, qint64>>& rows);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    void clear();

    Query& m_query;
    QString m_nameField;
    QString m_countField;
    QString m_pictureName;
    WindowSystem& m_windows;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QList<QPair<QString, qint64>> m_bars;
};
