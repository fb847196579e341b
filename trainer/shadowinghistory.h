#pragma once
#include <QList>
#include <QWidget>

#include "core/base/datatree.h"
#include "core/history/shadowingattempts.h"

class QLabel;
class QTreeWidget;

namespace wf {

class ButtonEx;
class SkinnedWidget;

// The history window's part for shadowing (跟读录音): the words of the course said after their
// model, with how often, the latest and the best figure, and the figures of the selected word's
// attempts over time as a small plot.
class ShadowingHistory : public QWidget
{
    Q_OBJECT
public:
    explicit ShadowingHistory(DataTree tree, QWidget *parent = nullptr);
    // Made in `window` at its place `shadowingHistory`, hidden, with the window's button `gendubtn`
    // (*toggle) showing and hiding it over what lies there.
    static ShadowingHistory *placeIn(SkinnedWidget &window, const DataTree &tree, ButtonEx **toggle);

    // Reads the course's attempts; false with *error when the history cannot be read.
    bool showCourse(const QString &courseKey, QString *error);
    // The figures of the selected word's attempts, oldest first (none: no figure).
    const QList<ShadowingAttempt> &selectedAttempts() const { return m_attempts; }
    QTreeWidget *wordList() const { return m_words; }

private:
    void selectWord(int row);

    class Plot;
    DataTree m_tree;
    QString m_courseKey;
    QList<ShadowedWord> m_shadowed;
    QList<ShadowingAttempt> m_attempts;
    QLabel *m_heading;
    QTreeWidget *m_words;
    Plot *m_plot;
};

} // namespace wf
