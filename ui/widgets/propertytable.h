#pragma once
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/widgets/controlvalues.h"
#include "ui/widgets/fonts.h"
#include "ui/widgets/propertybag.h"

namespace wf {

// Loads a picture named by a saved property (empty function: pictures are left out).
using PictureLoader = std::function<QImage(const QString &)>;

// One saved property of a control: its key, how a bag's value (or the default when the key is
// missing) is applied, and how the control's value is written (nothing when it equals the default).
// A control keeps one table of these; reading applies them in the table's order, writing follows
// it, and a fresh control is the table read from an empty bag, so each key and default is written
// down once.
template <class C>
struct ControlProperty {
    const char *key;
    std::function<void(C &, const PropertyBag &, const PictureLoader &)> read;
    std::function<void(const C &, PropertyBag &)> write;
};

template <class C>
using PropertyTable = std::vector<ControlProperty<C>>;

template <class C, class Get, class Set>
ControlProperty<C> intProperty(const char *key, int fallback, Get get, Set set)
{
    return {key,
            [=](C &c, const PropertyBag &bag, const PictureLoader &) {
                (c.*set)(bag.intValue(QLatin1String(key), fallback));
            },
            [=](const C &c, PropertyBag &bag) {
                if (int((c.*get)()) != fallback)
                    bag.set(QLatin1String(key), QString::number(int((c.*get)())));
            }};
}

template <class C, class Get, class Set>
ControlProperty<C> colorProperty(const char *key, qint64 fallback, Get get, Set set)
{
    return {key,
            [=](C &c, const PropertyBag &bag, const PictureLoader &) {
                (c.*set)(bag.colorValue(QLatin1String(key), fallback));
            },
            [=](const C &c, PropertyBag &bag) {
                if ((c.*get)() != fallback)
                    bag.set(QLatin1String(key), colorValueText((c.*get)()));
            }};
}

// Booleans are written only when they differ from the default, as "True" or "False".
template <class C, class Get, class Set>
ControlProperty<C> boolProperty(const char *key, bool fallback, Get get, Set set)
{
    return {key,
            [=](C &c, const PropertyBag &bag, const PictureLoader &) {
                (c.*set)(bag.boolValue(QLatin1String(key), fallback));
            },
            [=](const C &c, PropertyBag &bag) {
                if (bool((c.*get)()) != fallback)
                    bag.set(QLatin1String(key), boolText(!fallback));
            }};
}

template <class C, class Get, class Set>
ControlProperty<C> textProperty(const char *key, const QString &fallback, Get get, Set set)
{
    return {key,
            [=](C &c, const PropertyBag &bag, const PictureLoader &) {
                (c.*set)(bag.value(QLatin1String(key), fallback));
            },
            [=](const C &c, PropertyBag &bag) {
                if ((c.*get)() != fallback)
                    bag.set(QLatin1String(key), (c.*get)());
            }};
}

// Enabled: the widget's own state, written only as "False".
template <class C>
ControlProperty<C> enabledProperty()
{
    return boolProperty<C>("Enabled", true, &QWidget::isEnabled, &QWidget::setEnabled);
}

// Font: the saved font, else the container's; written only when it differs from the container's.
template <class C>
ControlProperty<C> fontProperty()
{
    return {"Font",
            [](C &c, const PropertyBag &bag, const PictureLoader &) {
                c.setFont(bag.contains(QStringLiteral("Font"))
                              ? fontFromText(bag.value(QStringLiteral("Font")), c.font())
                              : QFont());
            },
            [](const C &c, PropertyBag &bag) {
                const QFont container = c.parentWidget() ? c.parentWidget()->font() : QApplication::font();
                if (c.font() != container)
                    bag.set(QStringLiteral("Font"), fontText(c.font()));
            }};
}

template <class C>
void readPropertyTable(C &control, const PropertyTable<C> &table, const PropertyBag &bag,
                       const PictureLoader &loadPicture = {})
{
    for (const ControlProperty<C> &p : table)
        p.read(control, bag, loadPicture);
}

template <class C>
PropertyBag writePropertyTable(const C &control, const PropertyTable<C> &table)
{
    PropertyBag bag;
    for (const ControlProperty<C> &p : table)
        p.write(control, bag);
    return bag;
}

} // namespace wf
