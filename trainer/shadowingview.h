#pragma once
#include <QStringList>
#include <QWidget>
#include <optional>

#include "core/shadowing/shadowing.h"

namespace wf {

// The picture of a shadowing attempt: two lanes on one time axis, the model clip above and the
// learner's attempt (aligned to the model in time) below, each its waveform with its pitch contour
// in semitones (voiced parts only); the model's contour is repeated faintly under the attempt's, the
// accent's expected high and low steps are drawn over the model when the word's accent is known, and
// each fall of the learner's pitch that the model does not make is marked. While recording, the
// attempt's lane shows the input's level.
class ShadowingView : public QWidget
{
    Q_OBJECT
public:
    explicit ShadowingView(QWidget *parent = nullptr);

    void clear();
    void setModel(const ShadowTrack &model);
    void setAttempt(const ShadowTrack &aligned, const std::vector<FallNote> &falls);
    // The word's reading and accent type (none: not known, no steps drawn).
    void setAccent(const QString &reading, std::optional<int> type);
    // While recording: the input's latest level (0 to 1); a negative level ends the recording look.
    void setRecordingLevel(float level);

    bool hasModel() const { return m_model.size() > 0; }
    bool hasAttempt() const { return m_attempt.size() > 0; }
    bool showsAccentSteps() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintLane(QPainter &p, const QRectF &lane, const QString &caption, const ShadowTrack &track, bool attempt);
    void describe(); // the accessible description: what the picture shows, in words

    ShadowTrack m_model, m_attempt;
    std::vector<FallNote> m_falls;
    QStringList m_morae;
    std::vector<bool> m_high;
    float m_level = -1;
};

} // namespace wf
