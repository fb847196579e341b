/*
 * Turns the text description of a window into a form, and answers the window's questions about it
 * by name: places, looks, bands, buttons and pictures. fromText() does the parsing, and load() and
 * loadFile() choose the text it gets. Where the form lacks a button, control or band, the lookups
 * turn to the description built into the program, and what goes wrong is collected as messages for
 * problem(). Pictures come through PictureCache, which prefetch() can fill ahead of time.
 * placeButtons() creates the live widgets, and toText() and save() write the form back with their
 * current state.
 */
#include "ui/skin/skinform.h"
#include "core/base/atomicfile.h"
#include "core/base/regularfile.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>
#include <QWidget>

#include <optional>

#include "ui/widgets/buttonex.h"
#include "ui/widgets/fonts.h"
#include "ui/skin/picturecache.h"

namespace wf {

namespace {

// Keys of a button section that fromText() stores in the Button's own fields. All other keys go to
// the ButtonEx as properties; toText() writes the two groups separately, so a key in both would
// appear twice.
bool isContainerKey(const QString &key)
{
    for (const char *k : {"Left", "Top", "Width", "Height", "Tip", "Label", "Visible"})
        if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Kept out of a control's look, because toText() writes the place from the rectangle and the
// look's keys after it.
bool isPlaceKey(const QString &key)
{
    for (const char *k : {"Left", "Top", "Width", "Height"})
        if (key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Left, Top and either both or neither of Width and Height, as whole numbers (sizes not negative).
std::optional<SkinForm::Control> controlEntry(const QString &name, const PropertyBag &section)
{
    // Tells a blank value from an unreadable one: "Width=abc" sets *given but yields nullopt, so
    // the entry is refused below instead of passing for one without a size.
    auto number = [&](const char *key, bool *given) -> std::optional<int> {
        const QString text = section.value(QLatin1String(key)).trimmed();
        *given = !text.isEmpty();
        bool ok = false;
        const int v = text.toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    };
    bool hasLeft, hasTop, hasWidth, hasHeight;
    const auto left = number("Left", &hasLeft), top = number("Top", &hasTop);
    const auto width = number("Width", &hasWidth), height = number("Height", &hasHeight);
    // Left=10, Top=20 and Width=50 without a Height is refused here, because only one half of the
    // size is given.
    if (!left || !top || hasWidth != hasHeight)
        return std::nullopt;
    SkinForm::Look look;
    for (const auto &[key, value] : section.entries())
        if (!isPlaceKey(key))
            look.keys.set(key, value);
    // The false flag marks a control without a size of its own. It keeps such an entry apart from
    // one that says Width=0 and Height=0, and toText() then writes no size for it.
    if (!hasWidth)
        return SkinForm::Control{name, QRect(*left, *top, 0, 0), false, look};
    if (!width || !height || *width < 0 || *height < 0)
        return std::nullopt;
    return SkinForm::Control{name, QRect(*left, *top, *width, *height), true, look};
}

// Empty or unreadable text gives an invalid colour, which callers can test with isValid().
QColor colourValue(const QString &text)
{
    const QColor c = QColor::fromString(text.trimmed());
    return c.isValid() ? c : QColor();
}

// Reads "x,y" as a whole: "640, 480" gives (640, 480), while "640" or "640,x" gives the fallback
// for both numbers. Parts after the second are ignored.
QPoint pairValue(const QString &text, QPoint fallback)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool okX = false, okY = false;
    const int x = parts.value(0).trimmed().toInt(&okX);
    const int y = parts.value(1).trimmed().toInt(&okY);
    return okX && okY ? QPoint(x, y) : fallback;
}

QString &chosenSkinDir()
{
    static QString dir;
    return dir;
}

} // namespace

void setSkinDir(const QString &dir)
{
    chosenSkinDir() = dir;
}

// Without a chosen folder this is "skin" beside the executable, which Qt can only tell once an
// application object exists.
QString skinDir()
{
    const QString &dir = chosenSkinDir();
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/skin") : dir;
}

SkinForm SkinForm::load(const QString &formName)
{
    const QString dir = skinDir();
    const QString path = dir + QLatin1Char('/') + formName + QStringLiteral(".skin");
    if (QFileInfo::exists(path))
        return loadFile(path, dir);
    // The description built into the program keeps the window usable without its pictures.
    const QString builtIn = QStringLiteral(":/wf/skin/") + formName + QStringLiteral(".skin");
    // The skin folder is still passed as the picture folder, so pictures that do exist there are
    // found even though the description comes from the resources.
    SkinForm form = QFileInfo::exists(builtIn) ? loadFile(builtIn, dir) : SkinForm();
    if (form.m_name.isEmpty())
        form.m_name = formName;
    // Drops whatever reading the built-in description reported, leaving the missing file as the
    // one message to start with.
    form.m_problems.clear();
    form.m_problems << QStringLiteral("The skin file %1 is missing; the window is shown without its "
                                      "pictures. Rebuild the program or set WORDFERN_SKIN to the "
                                      "folder that holds the skin.")
                           .arg(QDir::toNativeSeparators(path));
    return form;
}

void SkinForm::prefetch(const QString &formName)
{
    const SkinForm form = load(formName);
    QStringList paths;
    // The background is left out here because the cache skips files already under way: queued in
    // this list, it would miss the screen conversion that the second call asks for. The paths are
    // spelled exactly as loadImage() spells them, since the cache finds its entries by that text.
    for (const QString &file : form.pictureFiles())
        if (file != form.m_backgroundFile)
            paths << form.m_dir + QLatin1Char('/') + file;
    // The background, by far the largest picture, on a worker of its own: the buttons, built
    // first, need not wait for it.
    PictureCache::prefetch(paths);
    if (!form.m_backgroundFile.isEmpty())
        PictureCache::prefetch({form.m_dir + QLatin1Char('/') + form.m_backgroundFile}, true);
}

// With an empty pictureDir the pictures are looked for in the folder of the description itself.
SkinForm SkinForm::loadFile(const QString &path, const QString &pictureDir)
{
    QFile file(path);
    const QString dir = pictureDir.isEmpty() ? QFileInfo(path).absolutePath() : pictureDir;
    // A description in the program's resources is always a file; one in the skin folder is read
    // only when it is a regular file.
    QString reason;
    bool opened = false;
    if (path.startsWith(QLatin1Char(':'))) {
        opened = file.open(QIODevice::ReadOnly);
        reason = file.errorString();
    } else {
        opened = openRegularFile(path, &file, &reason);
    }
    // Even an unreadable description yields a form with a name and a folder. The name lets
    // button(), place() and the other lookups find the built-in description.
    if (!opened) {
        SkinForm form;
        form.m_dir = dir;
        form.m_name = QFileInfo(path).completeBaseName();
        form.m_problems << QStringLiteral("Cannot read the skin file %1: %2")
                               .arg(QDir::toNativeSeparators(path), reason);
        return form;
    }
    SkinForm form = fromText(QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')), dir);
    if (form.m_name.isEmpty())
        form.m_name = QFileInfo(path).completeBaseName();
    return form;
}

// Collects the keys of one section at a time. A section becomes an entry of the form only when
// finish() runs, at the next header or at the end of the text.
SkinForm SkinForm::fromText(const QString &text, const QString &pictureDir)
{
    SkinForm form;
    form.m_dir = pictureDir;
    QString kind, name;
    PropertyBag section;
    // The first call comes at the first header, when kind is still empty: no branch matches, so
    // keys standing before any header are dropped. Sections of an unknown kind vanish the same
    // way.
    auto finish = [&]() {
        if (kind.compare(QLatin1String("Form"), Qt::CaseInsensitive) == 0) {
            form.m_name = section.value(QStringLiteral("Name"));
            // The form's present size is the fallback, so a missing or unreadable Size= keeps the
            // default.
            const QPoint s = pairValue(section.value(QStringLiteral("Size")),
                                       QPoint(form.m_size.width(), form.m_size.height()));
            form.m_size = QSize(s.x(), s.y());
            form.m_backgroundFile = section.value(QStringLiteral("Background"));
        } else if (kind.compare(QLatin1String("Picture"), Qt::CaseInsensitive) == 0) {
            form.m_pictures.append({name, section.value(QStringLiteral("File")),
                                    QPoint(section.intValue(QStringLiteral("Left"), 0),
                                           section.intValue(QStringLiteral("Top"), 0))});
        } else if (kind.compare(QLatin1String("ButtonEx"), Qt::CaseInsensitive) == 0) {
            Button b;
            b.name = name;
            b.geometry = QRect(section.intValue(QStringLiteral("Left"), 0),
                               section.intValue(QStringLiteral("Top"), 0),
                               section.intValue(QStringLiteral("Width"), 80),
                               section.intValue(QStringLiteral("Height"), 24));
            b.tip = section.value(QStringLiteral("Tip"));
            b.label = section.value(QStringLiteral("Label"));
            b.visible = section.boolValue(QStringLiteral("Visible"), true);
            for (const auto &[key, value] : section.entries())
                if (!isContainerKey(key))
                    b.properties.set(key, value);
            form.m_buttons.append(b);
        } else if (kind.compare(QLatin1String("Band"), Qt::CaseInsensitive) == 0) {
            // Unlike a control, a band must state its size, so one with only Left and Top counts
            // as unreadable too.
            if (const auto band = controlEntry(name, section); band && band->sized)
                form.m_bands.append(*band);
            else
                form.m_problems << QStringLiteral("The skin description places the band %1 unreadably; it needs "
                                                  "Left, Top, Width and Height as whole numbers.")
                                       .arg(name);
        } else if (kind.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0) {
            if (const auto control = controlEntry(name, section)) {
                form.m_controls.append(*control);
            } else {
                // Remembered so that place() does not add a second message about the same control.
                form.m_unreadable << name;
                QStringList keys;
                for (const auto &[key, value] : section.entries())
                    keys << key + QLatin1Char('=') + value;
                form.m_problems << QStringLiteral("The skin description places the control %1 unreadably "
                                                  "(%2); it needs Left and Top, and Width and Height "
                                                  "together, as whole numbers.")
                                       .arg(name, keys.join(QLatin1Char(' ')));
            }
        }
        // Clears the keys, or they would leak into the next section.
        section = PropertyBag();
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Comment signs count only at the start of a line, so a value such as "Color=#FF0000"
        // stays whole.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            finish();
            const QString head = line.mid(1, line.size() - 2).trimmed();
            // Only the first space divides: "[ButtonEx Start Now]" has the kind "ButtonEx" and the
            // name "Start Now".
            const int space = head.indexOf(QLatin1Char(' '));
            kind = space < 0 ? head : head.left(space);
            name = space < 0 ? QString() : head.mid(space + 1).trimmed();
            continue;
        }
        // The first "=" divides, so "Tip=a=b" gives the key "Tip" and the value "a=b". Lines
        // without one, or with nothing before it, are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            section.set(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    // The last section has no header after it to close it; without this call it would be lost.
    finish();
    return form;
}

QString SkinForm::problem() const
{
    return m_problems.join(QLatin1Char('\n'));
}

// Const because the lookups that call it are const. Windows may ask for the same thing repeatedly,
// so each message is kept once.
void SkinForm::report(const QString &message) const
{
    if (!m_problems.contains(message))
        m_problems << message;
}

// Finds the built-in description by the form's name. An empty form is stored when there is none,
// so the resources are not searched again. Use the reference at once: an insert for another window
// may move the stored forms.
const SkinForm &SkinForm::builtIn() const
{
    static QHash<QString, SkinForm> forms; // read once per process; only the GUI thread asks
    auto it = forms.constFind(m_name);
    if (it == forms.constEnd()) {
        const QString path = QStringLiteral(":/wf/skin/") + m_name + QStringLiteral(".skin");
        it = forms.insert(m_name, !m_name.isEmpty() && QFileInfo::exists(path) ? loadFile(path) : SkinForm());
    }
    return *it;
}

// Tries this form, then the built-in one, and at last makes up a button whose label is the name
// asked for. The caller gets a button in every case; the gap is reported even when the built-in
// description fills it.
SkinForm::Button SkinForm::button(const QString &name) const
{
    for (const Button &b : m_buttons)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return b;
    report(QStringLiteral("The skin description of the window %1 has no button %2.").arg(m_name, name));
    const SkinForm &fallback = builtIn();
    for (const Button &b : fallback.m_buttons)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return b;
    Button plain;
    plain.name = name;
    plain.label = name;
    return plain;
}

// Falls back like button(), but ends with a null rectangle when neither description has the
// control. A control without a size gives its position with width and height 0.
QRect SkinForm::place(const QString &name) const
{
    for (const Control &c : m_controls)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c.place;
    if (!m_unreadable.contains(name, Qt::CaseInsensitive))
        report(QStringLiteral("The skin description of the window %1 has no place for the control %2.")
                   .arg(m_name, name));
    const SkinForm &fallback = builtIn();
    for (const Control &c : fallback.m_controls)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c.place;
    return {};
}

bool SkinForm::Look::hasFont() const
{
    return !keys.value(QStringLiteral("Font")).trimmed().isEmpty();
}

// Returns a font whether or not the description names one; ask hasFont() first to tell the two
// apart.
QFont SkinForm::Look::font() const
{
    return fontFromText(keys.value(QStringLiteral("Font")), QFont());
}

QColor SkinForm::Look::colour(const QString &key) const
{
    return colourValue(keys.value(key));
}

// Unreadable parts are dropped without leaving a gap: "#FF0000,bogus,#00FF00" gives two colours,
// so green is at index 1, not 2.
QList<QColor> SkinForm::Look::colours(const QString &key) const
{
    QList<QColor> out;
    for (const QString &part : keys.value(key).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QColor c = colourValue(part); c.isValid())
            out << c;
    return out;
}

// Combines the words of Align=, divided by spaces or "|": "right|vcenter" gives AlignRight with
// AlignVCenter. Unknown words are ignored, and with no known word the result has no flag set.
Qt::Alignment SkinForm::Look::alignment() const
{
    static const std::pair<const char *, Qt::Alignment> words[] = {
        {"left", Qt::AlignLeft},     {"right", Qt::AlignRight},     {"hcenter", Qt::AlignHCenter},
        {"top", Qt::AlignTop},       {"bottom", Qt::AlignBottom},   {"vcenter", Qt::AlignVCenter},
        {"center", Qt::AlignCenter}, {"justify", Qt::AlignJustify}};
    Qt::Alignment align;
    for (const QString &word : keys.value(QStringLiteral("Align")).split(QRegularExpression(QStringLiteral("[\\s|]+")), Qt::SkipEmptyParts))
        for (const auto &[name, flag] : words)
            if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                align |= flag;
    return align;
}

SkinForm::Look SkinForm::look(const QString &name) const
{
    Look look;
    // Copies only keys not yet present, from the first control of that name.
    auto take = [&look, &name](const QList<Control> &controls) {
        for (const Control &c : controls) {
            if (c.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            for (const auto &[key, value] : c.look.keys.entries())
                if (!look.keys.contains(key))
                    look.keys.set(key, value);
            return;
        }
    };
    // This order lets the skin win key by key: if it gives only Color and the built-in entry gives
    // Color and Font, the result has the skin's Color and the built-in Font.
    take(m_controls);
    take(builtIn().m_controls);
    return look;
}

// A band found in the built-in description is returned without a message; only one that both lack
// is reported.
QRect SkinForm::band(const QString &name) const
{
    for (const QList<Control> *bands : {&m_bands, &builtIn().m_bands})
        for (const Control &b : *bands)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                return b.place;
    report(QStringLiteral("The skin description of the window %1 has no band %2.").arg(m_name, name));
    return {};
}

// An empty file name means no picture was asked for and is not a problem. A file that cannot be
// read is reported and gives a null image.
QImage SkinForm::loadImage(const QString &file) const
{
    if (file.isEmpty())
        return {};
    const QString path = m_dir + QLatin1Char('/') + file;
    QString error;
    const QImage image = PictureCache::image(path, &error);
    if (image.isNull()) {
        report(QStringLiteral("Missing skin picture %1 (%2)").arg(QDir::toNativeSeparators(path), error));
    }
    return image;
}

QPixmap SkinForm::background() const
{
    const QImage image = loadImage(m_backgroundFile);
    if (!image.isNull())
        return QPixmap::fromImage(image);
    QPixmap plain(m_size);
    plain.fill(QColor(0xF4, 0xF1, 0xE8));
    return plain;
}

// A name the form does not list gives a null pixmap without a message, because its file name is
// empty.
QPixmap SkinForm::picture(const QString &name) const
{
    return QPixmap::fromImage(loadImage(pictureFile(name)));
}

QString SkinForm::pictureFile(const QString &name) const
{
    for (const Picture &p : m_pictures)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.file;
    return {};
}

// Lists each file once, buttons' pictures first and the background last. prefetch() hands the list
// on in this order, so it is also the order of decoding.
QStringList SkinForm::pictureFiles() const
{
    QStringList files;
    auto add = [&files](const QString &file) {
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    };
    for (const Button &b : m_buttons) {
        for (const auto &[key, value] : b.properties.entries()) {
            // Button pictures are known by the start of their key, so a new picture property must
            // begin with "Skin" or "Picture" to be fetched early.
            if (key.startsWith(QLatin1String("Skin"), Qt::CaseInsensitive)
                || key.startsWith(QLatin1String("Picture"), Qt::CaseInsensitive))
                add(value);
            else if (key.compare(QLatin1String("MouseIcon"), Qt::CaseInsensitive) == 0)
                add(value.section(QLatin1Char(','), 0, 0));
        }
    }
    for (const Picture &p : m_pictures)
        add(p.file);
    add(m_backgroundFile);
    return files;
}

// An unknown name gives (0, 0), the same as a picture placed in the corner.
QPoint SkinForm::pictureAt(const QString &name) const
{
    for (const Picture &p : m_pictures)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.at;
    return {};
}

QStringList SkinForm::pictureNames() const
{
    QStringList names;
    for (const Picture &p : m_pictures)
        names << p.name;
    return names;
}

// The parent owns the buttons; the table only points to them. Its keys are the exact names, so
// case matters here, unlike in button(). Of two entries with the same name both widgets are
// created, but the table holds the later one.
QHash<QString, ButtonEx *> SkinForm::placeButtons(QWidget *parent) const
{
    QHash<QString, ButtonEx *> placed;
    for (const Button &b : m_buttons) {
        auto *button = new ButtonEx(parent);
        button->setObjectName(b.name);
        button->setGeometry(b.geometry);
        // Loading through loadImage() puts a missing button picture on the form's list of
        // problems.
        button->readProperties(b.properties, [this](const QString &file) { return loadImage(file); });
        if (button->appearance() == ButtonEx::SkinnedLook && button->skinUp().isNull()) {
            // Without its skin the button still works: a flat face with its label.
            button->setAppearance(ButtonEx::FlatLook);
            button->setCaption(b.label.isEmpty() ? b.name : b.label);
            // Set again so that the described place and size hold after the changes of look and
            // caption.
            button->setGeometry(b.geometry);
        }
        // A button that asks for its own pointer but names no picture for it gets the drawn hand.
        if (button->mousePointer() == ButtonEx::CustomPointer && b.properties.value(QStringLiteral("MouseIcon")).isEmpty())
            button->setMouseIcon(pointingHandCursor());
        if (!b.tip.isEmpty())
            button->setToolTip(b.tip);
        // What a screen reader says for a picture button: its label, or its tip where the label is
        // only a sign ("+", "-") that says nothing read aloud.
        const bool onlySigns = std::none_of(b.label.begin(), b.label.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (!b.label.isEmpty())
            button->setAccessibleName(onlySigns && !b.tip.isEmpty() ? b.tip : b.label);
        // A child marked visible before its parent is shown appears together with it.
        button->setVisible(b.visible);
        placed.insert(b.name, button);
    }
    return placed;
}

// Writes the format fromText() reads. A button found in `live` gives its current geometry and
// properties, any other those of the description; tip, label and visibility come from the
// description in both cases. Comment lines, unknown sections and unreadable entries were not
// stored in the form, so they are not written.
QString SkinForm::toText(const QHash<QString, ButtonEx *> &live) const
{
    QString out;
    QTextStream s(&out);
    s << "[Form]\n";
    if (!m_name.isEmpty())
        s << "Name=" << m_name << '\n';
    s << "Size=" << m_size.width() << ',' << m_size.height() << '\n';
    if (!m_backgroundFile.isEmpty())
        s << "Background=" << m_backgroundFile << '\n';
    for (const Picture &p : m_pictures)
        s << "\n[Picture " << p.name << "]\nFile=" << p.file << "\nLeft=" << p.at.x()
          << "\nTop=" << p.at.y() << '\n';
    for (const Control &c : m_controls) {
        s << "\n[Control " << c.name << "]\nLeft=" << c.place.x() << "\nTop=" << c.place.y() << '\n';
        // Writing zeros for a control without a size would turn it into one with a fixed size of 0
        // x 0 at the next reading.
        if (c.sized)
            s << "Width=" << c.place.width() << "\nHeight=" << c.place.height() << '\n';
        for (const auto &[key, value] : c.look.keys.entries())
            s << key << '=' << value << '\n';
    }
    for (const Control &b : m_bands)
        s << "\n[Band " << b.name << "]\nLeft=" << b.place.x() << "\nTop=" << b.place.y() << "\nWidth="
          << b.place.width() << "\nHeight=" << b.place.height() << '\n';
    for (const Button &b : m_buttons) {
        const ButtonEx *button = live.value(b.name);
        const QRect g = button ? button->geometry() : b.geometry;
        s << "\n[ButtonEx " << b.name << "]\nLeft=" << g.x() << "\nTop=" << g.y() << "\nWidth="
          << g.width() << "\nHeight=" << g.height() << '\n';
        if (!b.tip.isEmpty())
            s << "Tip=" << b.tip << '\n';
        if (!b.label.isEmpty())
            s << "Label=" << b.label << '\n';
        // Written only when false, because reading takes a missing key as true.
        if (!b.visible)
            s << "Visible=False\n";
        const PropertyBag props = button ? button->writeProperties() : b.properties;
        for (const auto &[key, value] : props.entries())
            s << key << '=' << value << '\n';
    }
    return out;
}

// UTF-8, the encoding loadFile() expects.
bool SkinForm::save(const QString &path, const QHash<QString, ButtonEx *> &live, QString *error) const
{
    return replaceFileContent(path, toText(live).toUtf8(), error);
}

QImage pointingHandImage()
{
    // A white hand with a dark outline, index finger up; its tip is at (6,0).
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.moveTo(4.5, 2.5);
    // The curve peaks at its middle, (6.5, 1.0): an eighth of each end's 2.5 plus three eighths of
    // each control point's 0.5. Half the pen's width brings the outline to about y = 0.5, next to
    // the hot spot.
    hand.cubicTo(4.5, 0.5, 8.5, 0.5, 8.5, 2.5);     // finger tip
    hand.lineTo(8.5, 11.0);
    hand.cubicTo(8.5, 9.0, 12.0, 9.0, 12.0, 11.0);  // middle finger
    hand.cubicTo(12.0, 9.5, 15.5, 9.5, 15.5, 12.0); // ring finger
    hand.cubicTo(15.5, 10.5, 19.0, 10.5, 19.0, 13.0); // little finger
    hand.lineTo(19.0, 20.0);
    hand.cubicTo(19.0, 24.0, 17.0, 26.5, 16.0, 28.0);
    hand.lineTo(7.5, 28.0);
    hand.cubicTo(6.0, 25.5, 2.0, 19.0, 0.8, 16.5);   // thumb side
    hand.cubicTo(0.0, 14.5, 2.5, 13.5, 4.5, 16.0);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    p.setPen(QPen(QColor(60, 60, 60), 0.8));
    // The lines start below the two points where neighbouring finger curves meet, at x = 12 and x
    // = 15.5, and carry the gaps down into the hand.
    for (double x : {12.0, 15.5})
        p.drawLine(QPointF(x, 12.5), QPointF(x, 17.0));
    // Painting has to end before the image is handed out.
    p.end();
    return img;
}

QCursor pointingHandCursor()
{
    static const QImage hand = pointingHandImage(); // drawn once per process
    // The hot spot belongs to the drawing: if the finger tip moves in pointingHandImage(), these
    // numbers must follow. The pixmap needs a running GUI application, so do not call this
    // earlier.
    return QCursor(QPixmap::fromImage(hand), 6, 0);
}

} // namespace wf
