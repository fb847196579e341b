#include "core/maker/coursedraft.h"

#include "core/maker/readings.h"
#include "core/accent/accenthelper.h"

namespace wf {

bool lacksReadings(const std::vector<DraftRow> &rows)
{
    for (const DraftRow &r : rows)
        if (r.fy.isEmpty() && !r.jp.isEmpty())
            return true;
    return false;
}

bool proposeReadings(std::vector<DraftRow> *rows, const ReadingDictionary &dictionary,
                     const std::function<bool()> &cancelled)
{
    for (DraftRow &r : *rows) {
        if (cancelled && cancelled())
            return false;
        if (r.fy.isEmpty() && !r.jp.isEmpty()) {
            r.fy = dictionary.reading(r.jp);
            r.readingProposed = !r.fy.isEmpty();
        }
    }
    return true;
}

bool proposeAccents(std::vector<DraftRow> *rows, QString *error, const std::function<bool()> &cancelled)
{
    std::vector<AccentQuery> queries;
    std::vector<DraftRow *> asked;
    for (DraftRow &r : *rows)
        if (!r.accent && !r.fy.isEmpty() && !r.jp.isEmpty()) {
            queries.push_back({r.jp, r.fy});
            asked.push_back(&r);
        }
    if (queries.empty())
        return true;
    std::vector<std::optional<int>> types;
    if (!lookUpAccents(queries, &types, error, cancelled))
        return false;
    for (size_t i = 0; i < asked.size(); ++i) {
        asked[i]->accent = types[i];
        asked[i]->accentProposed = types[i].has_value();
    }
    return true;
}

QStringList spokenTexts(const std::vector<DraftRow> &rows)
{
    QStringList texts;
    for (const DraftRow &r : rows)
        texts << (r.fy.isEmpty() ? r.jp : r.fy);
    return texts;
}

void placeMarks(std::vector<DraftRow> *rows, const std::vector<Mark> &marks)
{
    for (size_t i = 0; i < rows->size() && i < marks.size(); ++i) {
        (*rows)[i].start = marks[i].start;
        (*rows)[i].end = marks[i].end;
    }
}

} // namespace wf
