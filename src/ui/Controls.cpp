// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Controls.h"

#include "ui/RadioGroup.h"
#include "ui/UpDownSpin.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSvgWidget>
#include <QTimer>

#include <algorithm>
#include <array>

namespace pendrel::ui {
namespace {

// The resource a picture was loaded from: an SVG widget does not keep it.
constexpr char pictureResourceProperty[] = "pictureResource";

// A picture parses its drawing when it is first painted, not when its page is
// built: most pages are hidden at start-up, and the window maps sooner for it.
class Picture : public QSvgWidget {
public:
    Picture(const QString& resource, QWidget* parent) : QSvgWidget(parent), m_resource(resource) {}

    void setResource(const QString& resource) {
        if (resource == m_resource)
            return;
        m_resource = resource;
        if (m_loaded)
            load(resource);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_loaded) {
            m_loaded = true;
            load(m_resource);
        }
        QSvgWidget::paintEvent(event);
    }

private:
    QString m_resource;
    bool m_loaded = false;
};

// Qt gives a face that has no bold style its bold by thickening each glyph by
// a share of the size the font asks for. At 200 % the glyphs are drawn at twice
// that size, through the scaling, and get half the weight they need: the bold
// reads as regular. Drawn as its outline, which the scaling enlarges whole, the
// bold keeps its weight at every scale.
class BoldTextStyle : public QProxyStyle {
public:
    BoldTextStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override {
        if (painter->device()->devicePixelRatioF() <= 1.0 || !painter->font().bold() || text.isEmpty() ||
            text.contains(u'\n') || text.contains(u'&')) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
            return;
        }
        const QFontMetricsF metrics(painter->font());
        const QRectF line = metrics.boundingRect(QRectF(rect), flags, text);
        QPainterPath outline;
        outline.addText(line.left(), line.top() + metrics.ascent(), painter->font(), text);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(flags & Qt::TextDontClip))
            painter->setClipRect(rect, Qt::IntersectClip);
        painter->fillPath(outline,
                          textRole == QPalette::NoRole ? painter->pen().brush() : palette.brush(textRole));
        painter->restore();
    }
};

// One bold style per page, owned by the page the control is built on.
QStyle* boldTextStyle(QWidget* control) {
    QWidget* page = control->window();
    auto* style = page->findChild<BoldTextStyle*>(QString(), Qt::FindDirectChildrenOnly);
    if (!style) {
        style = new BoldTextStyle();
        style->setParent(page);
    }
    return style;
}

void makeBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
    widget->setStyle(boldTextStyle(widget));
}

// The room a control draws its text in, in the font it will draw with. A
// label: its contents, less the indent a framed label keeps on the side it
// aligns to. An edit: its line within the spin box or frame. A radio item: the
// part beside its indicator.
std::optional<qreal> textRoom(const QWidget* control, const QFont& font) {
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        qreal room = label->contentsRect().width() - 2 * label->margin();
        if (label->indent() < 0 && label->frameWidth() > 0 &&
            (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
            room -= QFontMetrics(font).horizontalAdvance(u'x') / 2 - label->margin();
        return room;
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        // The two pixels an edit keeps clear on either side of its line.
        constexpr int lineMargin = 2;
        QRect line = edit->rect();
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(edit->parentWidget())) {
            QStyleOptionSpinBox option;
            option.initFrom(spin);
            option.rect = spin->rect();
            option.frame = spin->hasFrame();
            option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField |
                                 QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            option.buttonSymbols = spin->buttonSymbols();
            line =
                spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin);
        }
        return line.marginsRemoved(edit->textMargins()).width() - 2 * lineMargin;
    }
    if (auto* item = qobject_cast<const QRadioButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(item);
        option.rect = item->rect();
        option.text = item->text();
        return item->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, item).width();
    }
    return std::nullopt;
}

// One step of the ladder a figure climbs down until it fits: the face, and the letter spacing.
struct FitChoice {
    bool fixedPitch;
    qreal spacing;
};
constexpr std::array<FitChoice, 6> fitChoices = {{
    {false, 0.0},
    {false, -0.25},
    {false, -0.5},
    {true, 0.0},
    {true, -0.25},
    {true, -0.5},
}};

// The window's family: the proportional face first, or the fixed-pitch one.
QStringList faces(bool fixedPitch) {
    const QString proportional = QStringLiteral("IPAPGothic");
    const QString fixed = QStringLiteral("IPAGothic");
    return {fixedPitch ? fixed : proportional, fixedPitch ? proportional : fixed,
            QStringLiteral("Sans Serif")};
}

QFont withChoice(QFont font, const FitChoice& choice) {
    if (choice.fixedPitch)
        font.setFamilies(faces(true));
    if (choice.spacing != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, choice.spacing);
    return font;
}

bool fits(const QFont& font, const QStringList& texts, qreal room) {
    const QFontMetricsF metrics(font);
    return std::all_of(texts.begin(), texts.end(),
                       [&](const QString& text) { return metrics.horizontalAdvance(text) <= room; });
}

// A control's font as it will draw in the window: what the control sets itself, the window's for the rest.
QFont drawingFont(const QWidget* control) {
    return control->font().resolve(windowFont());
}

} // namespace

QFont windowFont() {
    QFont face;
    face.setFamilies(faces(false));
    face.setPixelSize(12);
    return face;
}

std::optional<QFont> fittingFont(const QFont& font, const QStringList& texts, qreal room) {
    for (const FitChoice& choice : fitChoices) {
        const QFont chosen = withChoice(font, choice);
        if (fits(chosen, texts, room))
            return chosen;
    }
    return std::nullopt;
}

bool fitTexts(std::initializer_list<FitTexts> controls) {
    for (const FitChoice& choice : fitChoices) {
        const bool allFit = std::all_of(controls.begin(), controls.end(), [&](const FitTexts& fit) {
            const QFont chosen = withChoice(drawingFont(fit.control), choice);
            const std::optional<qreal> room = textRoom(fit.control, chosen);
            return room && fits(chosen, fit.texts, *room);
        });
        if (!allFit)
            continue;
        // Only the family and the spacing become the control's own; its size and weight stay as they were.
        if (choice.fixedPitch || choice.spacing != 0.0) {
            for (const FitTexts& fit : controls)
                fit.control->setFont(withChoice(fit.control->font(), choice));
        }
        return true;
    }
    return false;
}

int growToFit(QWidget* box, const FitTexts& fit, int most) {
    int grown = 0;
    while (!fitTexts({fit}) && grown < most) {
        box->resize(box->width() + 1, box->height());
        ++grown;
    }
    return grown;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel* makeResultLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height, Qt::Alignment alignment) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, width, height);
    label->setAlignment(alignment);
    makeBold(label);
    return label;
}

QLabel* makeStaticText(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                       int height, Qt::Alignment alignment) {
    QLabel* text = makeResultLabel(parent, name, caption, x, y, width, height, alignment);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text->setLineWidth(1);
    return text;
}

QGroupBox* makeGroupBox(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(x, y, width, height);
    return box;
}

QWidget* makePicture(QWidget* parent, const QString& name, const QString& resource, int x, int y, int width,
                     int height) {
    auto* picture = new Picture(resource, parent);
    picture->setObjectName(name);
    picture->setProperty(pictureResourceProperty, resource);
    picture->setGeometry(x, y, width, height);
    return picture;
}

void copyPicture(QWidget* target, const QWidget* source) {
    const QString resource = pictureResource(source);
    auto* picture = dynamic_cast<Picture*>(target);
    if (!picture || resource.isEmpty() || pictureResource(target) == resource)
        return;
    picture->setResource(resource);
    picture->setProperty(pictureResourceProperty, resource);
}

QString pictureResource(const QWidget* picture) {
    return picture->property(pictureResourceProperty).toString();
}

QFrame* makeBevel(QWidget* parent, const QString& name, int x, int y, int width, int height) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setGeometry(x, y, width, height);
    return bevel;
}

QFrame* makePanel(QWidget* parent, const QString& name, int x, int y, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setGeometry(x, y, width, height);
    return panel;
}

QProgressBar* makeProgressBar(QWidget* parent, const QString& name, int x, int y, int width, int height,
                              int minimum, int maximum, int position) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(minimum, maximum);
    bar->setValue(position);
    bar->setTextVisible(false);
    bar->setGeometry(x, y, width, height);
    return bar;
}

QComboBox* makeComboBox(QWidget* parent, const QString& name, const QStringList& items, int x, int y,
                        int width, int height, bool editable) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    if (editable)
        box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(x, y, width, height);
    return box;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, width, height);
    return button;
}

RadioGroup* makeRadioGroup(QWidget* parent, const QString& name, const QString& caption,
                           const QStringList& items, int itemIndex, int x, int y, int width, int height) {
    auto* group = new RadioGroup(parent, name, caption, items, itemIndex);
    group->setGeometry(x, y, width, height);
    return group;
}

UpDownSpin* makeUpDown(QWidget* parent, const QString& spinName, const QString& editName, int x, int y,
                       int editWidth, int spinWidth, int height, int minimum, int maximum, int position) {
    auto* spin = new UpDownSpin(parent, spinName, editName, minimum, maximum, position);
    spin->setGeometry(x, y, editWidth + spinWidth, height);
    return spin;
}

UpDownSpin* makeUpDown(QWidget* parent, const QString& spinName, const QString& editName, int x, int y,
                       int editWidth, int spinWidth, int height, const calc::WholeInput& input) {
    return makeUpDown(parent, spinName, editName, x, y, editWidth, spinWidth, height, input.low, input.high,
                      input.start);
}

QString textOf(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList itemsOf(std::span<const std::string_view> names) {
    QStringList items;
    for (std::string_view name : names)
        items.append(textOf(name));
    return items;
}

QLabel* makeBoldLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                      int pixelSize) {
    QLabel* label = makeLabel(parent, name, text, x, y);
    QFont font = label->font();
    font.setBold(true);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setStyle(boldTextStyle(label));
    label->adjustSize();
    return label;
}

void setIntervalIfChanged(QTimer* timer, int milliseconds) {
    if (timer->interval() != milliseconds)
        timer->setInterval(milliseconds);
}

} // namespace pendrel::ui
