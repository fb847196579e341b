#pragma once
#include "ui/widgets/propertytable.h"
#include "ui/widgets/xpchoice.h"

namespace wf {

// A check box with three values (unchecked, checked, mixed) and fourteen colour looks
// (`CheckBoxLook` 0..13, look 0 a white box in a dark blue frame with a green tick).
// Click is raised BEFORE the value flips: a handler that reads value() 1 knows that the box is
// being unchecked. After the click checked and mixed become unchecked, unchecked becomes checked.
class XpCheckBox : public XpChoice
{
    Q_OBJECT
public:
    enum CheckValue { Unchecked = 0, Checked = 1, Mixed = 2 }; // the saved Value
    static constexpr int LookCount = 14;

    explicit XpCheckBox(QWidget *parent = nullptr);

    int checkBoxLook() const { return m_look; }
    // Stores the number; false (and the look left as it was) when there is no such look.
    bool setCheckBoxLook(int look);
    int value() const { return m_value; }
    void setValue(int value); // a value other than a CheckValue keeps the image shown

    // Saved properties: Enabled, CheckBoxLook, Value, Caption, BackColor, Font, ForeColor, applied
    // in this order; values equal to their defaults are not written.
    void readProperties(const PropertyBag &bag);
    PropertyBag writeProperties() const;

    // A look: a 156 x 13 strip of twelve 13 x 13 cells, cell 4 * value + state.
    static QImage lookStrip(int look);

protected:
    int valueIndex() const override;
    QImage cellImage(int index) const override;
    int lastCell() const override { return 11; }
    void clickAction() override;
    bool clickOnSpacePress() const override { return false; }

private:
    int m_look = 0;
    QImage m_strip;
    int m_value = Unchecked;
};

} // namespace wf
