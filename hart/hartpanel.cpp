#include "hart/hartpanel.h"

#include "link/moduleimage.h"
#include "link/registeraccess.h"
#include "link/registers.h"

#include "ui_hartpanel.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QStringView>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>
#include <vector>

namespace {

const QColor ModemStateColour(0, 0, 128);
const QColor SlavePresentColour(192, 220, 192);
const QColor SlaveAbsentColour(192, 192, 192);

// Indexed by the two low bits of the modem state register; the module leaves the others to us
// undefined.
constexpr std::array<QStringView, 4> ModemStateTexts {
    u"ГОТОВ",
    u"ЗАНЯТ",
    u"ПОЛЛИНГ",
    u"НЕИЗВЕСТНОЕ (ОШИБКА)!",
};
constexpr quint16 ModemStateMask = 3;

// The widest text a slave box shows, and what a line edit keeps free beside its text: two
// pixels of margin on each side and room for the cursor.
constexpr QStringView WidestSlaveText = u"15";
constexpr int LineEditTextPadding = 6;

// Whether the palette itself sets the role to the colour in every group; an equal colour taken
// over from the application's palette does not count, as that one may change.
bool ShowsColour(const QPalette &palette, QPalette::ColorRole role, const QColor &colour)
{
    for (QPalette::ColorGroup group :
         { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        if (!palette.isBrushSet(group, role) || palette.color(group, role) != colour)
            return false;
    }
    return true;
}

// An unchanged colour keeps the palette as it is: setting an equal one would still copy it and
// resolve it against the application's palette, for each box on every poll.
void SetColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    if (ShowsColour(widget->palette(), role, colour))
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// As narrow as the box's own style and font allow while the widest slave address still fits.
void FitSlaveBox(QLineEdit *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QFontMetrics metrics(box->font());
    const QSize text(metrics.horizontalAdvance(WidestSlaveText.toString()) + LineEditTextPadding,
                     metrics.height());
    box->setFixedWidth(
        box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, box).width());
}

} // namespace

// Paints the slave boxes from pictures of themselves. A line edit is not opaque (its rounded
// frame lets the group show at the corners), so every paint of the row painted the group box
// beneath first, title and all, then sixteen frames and texts: on every poll, mostly unchanged.
// Each box keeps what the group paints under it and what the box paints over that, both drawn by
// the same paint code outside any paint, and only copies them onto the screen; the box counts
// as opaque, so the group is left alone. Anything that can change the pictures throws them
// away: a change of the group or the box (geometry, palette, style, font, state, screen) and
// any input to the box; the next poll takes them again.
class SlaveBoxPictures : public QObject
{
public:
    SlaveBoxPictures(QWidget *group, const std::array<QLineEdit *, 16> &boxes)
        : group(group)
    {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            entries[i].box = boxes[i];
            boxes[i]->installEventFilter(this);
        }
        group->installEventFilter(this);
    }

    // Takes the pictures the boxes need as they look now. Taking one paints the group and the
    // box, so this must not run inside a paint.
    void prepare()
    {
        for (Entry &entry : entries) {
            if (!entry.box->isVisible())
                continue;
            // At a fractional pixel ratio a box starts between device pixels, where the paint
            // code draws differently from a picture that starts at its own origin.
            const qreal ratio = entry.box->devicePixelRatioF();
            if (ratio != std::floor(ratio)) {
                entry.forget();
                continue;
            }
            if (entry.background.isNull()) {
                entry.background = takeBackground(entry.box, ratio);
                entry.box->setAttribute(Qt::WA_OpaquePaintEvent, true);
            }
            if (!entry.pictureNow())
                takePicture(entry);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == group) {
            if (changesGroup(event->type())) {
                for (Entry &entry : entries)
                    entry.forget();
            }
            return false;
        }
        if (watched == taking)
            return false;
        for (Entry &entry : entries) {
            if (entry.box == watched)
                return entry.handle(event->type());
        }
        return false;
    }

private:
    // What a box looks like, as far as it changes without an event to the box.
    struct Look
    {
        QPalette palette;
        QString text;
        int selectionStart;
        int selectionLength;

        explicit Look(const QLineEdit *box)
            : palette(box->palette())
            , text(box->text())
            , selectionStart(box->selectionStart())
            , selectionLength(box->selectionLength())
        { }
        bool operator==(const Look &) const = default;
    };

    struct Picture
    {
        Look look;
        QPixmap pixmap;
    };

    // A box shows one of two colours.
    static constexpr std::size_t PicturesPerBox = 2;

    struct Entry
    {
        QLineEdit *box = nullptr;
        QPixmap background;
        std::vector<Picture> pictures;

        const QPixmap *pictureNow() const
        {
            const Look now(box);
            for (const Picture &picture : pictures) {
                if (picture.look == now)
                    return &picture.pixmap;
            }
            return nullptr;
        }

        // Returns true when the event is done with.
        bool handle(QEvent::Type type)
        {
            switch (type) {
            case QEvent::Paint:
                return paint();
            case QEvent::PaletteChange:
                // Each picture keeps the palette it was taken with.
                return false;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ScreenChangeInternal:
                forget();
                return false;
            default:
                pictures.clear();
                return false;
            }
        }

        // Without a picture of the box as it looks now, the box paints itself over its
        // background, as an opaque widget must cover all of itself.
        bool paint() const
        {
            if (background.isNull())
                return false;
            QPainter painter(box);
            if (const QPixmap *picture = pictureNow()) {
                painter.drawPixmap(0, 0, *picture);
                return true;
            }
            painter.drawPixmap(0, 0, background);
            return false;
        }

        void forget()
        {
            background = QPixmap();
            pictures.clear();
            box->setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
    };

    // What the group and the window beneath it paint where the box is.
    QPixmap takeBackground(const QLineEdit *box, qreal ratio) const
    {
        QPixmap background(box->size() * ratio);
        background.setDevicePixelRatio(ratio);
        group->render(&background, QPoint(),
                      QRegion(QRect(box->mapTo(group, QPoint()), box->size())),
                      QWidget::DrawWindowBackground);
        return background;
    }

    void takePicture(Entry &entry)
    {
        QPixmap pixmap = entry.background;
        taking = entry.box;
        entry.box->render(&pixmap, QPoint(), QRegion(), QWidget::RenderFlags());
        taking = nullptr;
        if (entry.pictures.size() == PicturesPerBox)
            entry.pictures.erase(entry.pictures.begin());
        entry.pictures.push_back({ Look(entry.box), pixmap });
    }

    // Changes of the group that can change what it paints beneath the boxes.
    static bool changesGroup(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::EnabledChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ScreenChangeInternal:
            return true;
        default:
            return false;
        }
    }

    QWidget *group;
    std::array<Entry, 16> entries;
    // The box whose picture is being taken: its own paint runs as usual.
    const QLineEdit *taking = nullptr;
};

THartPanel::THartPanel(QWidget *parent)
    : QGroupBox(parent)
    , ui(new Ui::THartPanel)
{
    ui->setupUi(this);
    SetColour(ui->lbStatusHART_Modem, QPalette::WindowText, ModemStateColour);

    slaveBoxes
        = { ui->edSSE_1,  ui->edSSE_2,  ui->edSSE_3,  ui->edSSE_4,  ui->edSSE_5,  ui->edSSE_6,
            ui->edSSE_7,  ui->edSSE_8,  ui->edSSE_9,  ui->edSSE_10, ui->edSSE_11, ui->edSSE_12,
            ui->edSSE_13, ui->edSSE_14, ui->edSSE_15, ui->edSSE_16 };
    for (QLineEdit *box : slaveBoxes) {
        FitSlaveBox(box);
        SetColour(box, QPalette::Base, SlaveAbsentColour);
        // Status lamps, not entry fields: Tab passes them by.
        box->setFocusPolicy(Qt::NoFocus);
    }
    pictures = std::make_unique<SlaveBoxPictures>(this, slaveBoxes);
}

THartPanel::~THartPanel()
{
    // The pictures go first: they watch the boxes, which are deleted with the group.
    pictures.reset();
    delete ui;
}

void THartPanel::RefreshHartModemStatus()
{
    ModuleImage.modemState = ReadRegister(RegModemState);
    ModuleImage.slaveStatus = ReadRegister(RegSlaveStatus);
    ui->lbStatusHART_Modem->setText(
        ModemStateTexts[ModuleImage.modemState & ModemStateMask].toString());
    ShowSlaveStatus(ModuleImage.slaveStatus);
}

void THartPanel::ShowSlaveStatus(quint16 mask)
{
    for (std::size_t address = 0; address < slaveBoxes.size(); ++address) {
        const bool present = mask & (1u << address);
        SetColour(slaveBoxes[address], QPalette::Base,
                  present ? SlavePresentColour : SlaveAbsentColour);
    }
    pictures->prepare();
    // A repaint of the group would leave the opaque boxes out. Each box is marked instead and
    // the window paints everything marked at once: one pass and one flush to the screen, where
    // a repaint per box would flush sixteen times.
    for (QLineEdit *box : slaveBoxes)
        box->update();
    QEvent paintNow(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window(), &paintNow);
}
