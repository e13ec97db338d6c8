// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Controls.h"

#include "ui/UpDownSpin.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgWidget>
#include <QTimer>

namespace pendrel::ui {
namespace {

// The resource a picture was loaded from: an SVG widget does not keep it.
constexpr char kPictureResource[] = "pictureResource";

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

void makeBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

} // namespace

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
    picture->setProperty(kPictureResource, resource);
    picture->setGeometry(x, y, width, height);
    return picture;
}

void copyPicture(QWidget* target, const QWidget* source) {
    const QString resource = pictureResource(source);
    auto* picture = dynamic_cast<Picture*>(target);
    if (!picture || resource.isEmpty() || pictureResource(target) == resource)
        return;
    picture->setResource(resource);
    picture->setProperty(kPictureResource, resource);
}

QString pictureResource(const QWidget* picture) {
    return picture->property(kPictureResource).toString();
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

UpDownSpin* makeUpDown(QWidget* parent, const QString& spinName, const QString& editName, int x, int y,
                       int editWidth, int spinWidth, int height, int minimum, int maximum, int position) {
    auto* spin = new UpDownSpin(parent, spinName, editName, minimum, maximum, position);
    spin->setGeometry(x, y, editWidth + spinWidth, height);
    return spin;
}

QLabel* makeBoldLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                      int pixelSize) {
    QLabel* label = makeLabel(parent, name, text, x, y);
    QFont font = label->font();
    font.setBold(true);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    label->setFont(font);
    label->adjustSize();
    return label;
}

void setIntervalIfChanged(QTimer* timer, int milliseconds) {
    if (timer->interval() != milliseconds)
        timer->setInterval(milliseconds);
}

} // namespace pendrel::ui
