#pragma once
#include "ui/widgets/propertytable.h"
#include "ui/widgets/xpchoice.h"

namespace wf {

// A radio button. A click selects it and clears the radio buttons that share its immediate
// container (form, frame or panel) and its `Group` flag, so one container can hold two
// independent groups. Setting the value from code touches no other button. Click is raised only
// by the Space key.
class XpRadioButton : public XpChoice
{
    Q_OBJECT
public:
    explicit XpRadioButton(QWidget *parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    bool group() const { return m_group; } // set only through readProperties

    // Saved properties: Enabled, Value, Group, Font, Caption, BackColor, ForeColor.
    void readProperties(const PropertyBag &bag);
    PropertyBag writeProperties() const;

    static QImage stateImage(int index); // 0..7: 4 * value + state, transparent corners

protected:
    int valueIndex() const override { return m_value ? 1 : 0; }
    QImage cellImage(int index) const override { return stateImage(index); }
    int lastCell() const override { return 7; }
    void clickAction() override;
    bool clickOnSpacePress() const override { return true; }

private:
    static const PropertyTable<XpRadioButton> &properties();

    bool m_value = false;
    bool m_group = false;
};

} // namespace wf
