#pragma once
#include <QLabel>

namespace wf {

// A label that takes clicks (the options and targets of the exercises), with the pointing cursor.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace wf
