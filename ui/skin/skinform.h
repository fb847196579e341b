#pragma once
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "ui/widgets/propertybag.h"

class QWidget;

namespace wf {

class ButtonEx;

// A window's skin: its size, background picture, extra named pictures, the skinned buttons with
// their places and saved properties, and the places of the window's other controls, read from a
// text description in the skin folder:
//
//   [Form]                       Size=1024,768   Background=main.png
//   [Picture xuanxiang1(2)]      File=...png     Left=528  Top=548
//   [ButtonEx mianbtn(0)]        Left= Top= Width= Height= Tip= Label=   + the button's own keys
//   [Control tishilabel]         Left= Top= Width= Height=
//   [Control richeck]            Left= Top=      (a point: the control takes its own size)
//   [Control note]               ... Font=宋体,10.5,bold  Color=#C00000  Align=left top
//   [Band optionband]            Left= Top= Width= Height=   (a part of the background picture)
//
// Keys are matched without regard to case; "#" starts a comment line. Label is the caption shown
// when the button's skin pictures are missing, so that the window stays usable. A control's place
// is on its parent: a control inside a frame is placed from the frame's top left corner. A
// control's look: Font (family, points, then bold and italic as wanted), Color (its text),
// BackColor (what lies behind it), Align (left, right, hcenter, top, bottom, vcenter, center;
// several with spaces between) and any other colour a control paints with, under a key of its
// own ending in "Color" (colours as #RRGGBB or #AARRGGBB, a list of them with commas between).
class SkinForm
{
public:
    struct Button {
        QString name;
        QRect geometry;
        QString tip;
        QString label;
        bool visible = true;
        PropertyBag properties; // the button's own saved properties, in file order
    };
    // How a control looks: what its entry gives beside its place.
    struct Look {
        PropertyBag keys; // Font, Color, Align ... as the description spells them

        bool hasFont() const;
        QFont font() const;               // the application's font when not given
        QColor colour(const QString &key = QStringLiteral("Color")) const; // invalid when not given
        QList<QColor> colours(const QString &key) const;                  // empty when not given
        Qt::Alignment alignment() const;  // 0 when not given
    };
    struct Control {
        QString name;
        QRect place;       // with an empty size when the description gives only the point
        bool sized = true; // Width and Height were given
        Look look;
    };

    // Reads skinDir()/<formName>.skin. Without that file the description built into the program
    // is used (no pictures then), and problem() says what is missing.
    static SkinForm load(const QString &formName);
    // Reads one description file; pictures are looked up in `pictureDir` (default: the file's folder).
    static SkinForm loadFile(const QString &path, const QString &pictureDir = {});
    static SkinForm fromText(const QString &text, const QString &pictureDir);
    // Starts decoding the pictures of skinDir()/<formName>.skin in the background (PictureCache),
    // so that the window built next finds them ready.
    static void prefetch(const QString &formName);

    QString problem() const;            // empty when loaded with every picture
    QString name() const { return m_name; }
    QSize size() const { return m_size; }
    QPixmap background() const;         // full size; a plain light picture when missing
    QPixmap picture(const QString &name) const;
    QPoint pictureAt(const QString &name) const;
    QStringList pictureNames() const;
    QString pictureFile(const QString &name) const;
    QString backgroundFile() const { return m_backgroundFile; }
    const QList<Button> &buttons() const { return m_buttons; }
    const QList<Control> &controls() const { return m_controls; }
    QString pictureDir() const { return m_dir; }
    // Every picture file the form uses, in the order a window built from it asks for them: the
    // buttons' faces and cursors, the named pictures, the background last.
    QStringList pictureFiles() const;

    // The entry of the button or control `name`. One the description lacks (an older or edited
    // skin) comes from the description built into the program, and problem() names it; without
    // that either, a button is labelled with its name and a place is empty at 0,0.
    Button button(const QString &name) const;
    QRect place(const QString &name) const;
    // The place of the band `name` of the background picture, which the skin generator draws; one
    // the description lacks comes from the built-in description, as a place does.
    QRect band(const QString &name) const;
    // The look of the control `name`: each key its entry lacks comes from the built-in description.
    Look look(const QString &name) const;
    QPoint placeAt(const QString &name) const { return place(name).topLeft(); }

    // Creates every button of the description as a child of parent, places and sizes it, sets its
    // objectName to the control name, its tooltip and the pointing-hand cursor; returns them by name.
    QHash<QString, ButtonEx *> placeButtons(QWidget *parent) const;

    // The description as text. For a button found in `live` (by name) its present properties are
    // written (each value equal to its default left out), else the properties as read.
    QString toText(const QHash<QString, ButtonEx *> &live = {}) const;
    // Replaces the file at path with toText(live); on failure the old file stays and *error says why.
    bool save(const QString &path, const QHash<QString, ButtonEx *> &live = {}, QString *error = nullptr) const;

private:
    QImage loadImage(const QString &file) const;
    void report(const QString &message) const;
    const SkinForm &builtIn() const; // the description of this form built into the program

    QString m_name;
    QString m_dir;
    QSize m_size{400, 300};
    QString m_backgroundFile;
    struct Picture {
        QString name;
        QString file;
        QPoint at;
    };
    QList<Picture> m_pictures;
    QList<Button> m_buttons;
    QList<Control> m_controls;
    QList<Control> m_bands;
    QStringList m_unreadable; // controls whose place could not be read (reported when read)
    mutable QStringList m_problems;
};

// The folder of the skin (pictures and window descriptions) that SkinForm::load reads. The program's
// start-up chooses it; until then it is skin/ in the program's folder.
void setSkinDir(const QString &dir);
QString skinDir();

// The pointing-hand cursor of the skinned buttons: 32 x 32, hot spot at the finger tip (6,0).
QCursor pointingHandCursor();
QImage pointingHandImage();

} // namespace wf
