/*
 * Builds an application-modal window of labels and a progress bar that stays up while the database
 * update runs. The constructor lays out the fixed texts and starts a clock with a one-second
 * ticker; after that showStep and tell change what the window says. Neither Escape nor a close
 * request ends it, since reject and the close event are both made to do nothing. The running time
 * moves on only while the event loop of the window's thread gets its turn.
 */
#include "gvupdatewaitdialog.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

// The widgets belong to the dialog through their Qt parent, so the pointers here are not deleted;
// the clock and the ticker are values and go with this struct.
struct GVUpdateWaitDialog::Private
{
    QLabel* text = nullptr;
    QLabel* warning = nullptr;
    QLabel* told = nullptr;
    QLabel* step = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* elapsed = nullptr;
    QElapsedTimer clock;
    QTimer ticker;
};

namespace {
// Part-seconds are cut and minutes are not carried into hours: 3725000 ms is 3725 s, shown as
// 62:05.
QString elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QStringLiteral("Czas aktualizacji: %1:%2")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

GVUpdateWaitDialog::GVUpdateWaitDialog(QWidget* parent) : QDialog(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("GVUpdateWaitDialog"));
    setWindowTitle(QStringLiteral("Aktualizacja bazy danych"));
    // No close button where the window manager allows it; a close that comes anyway is ignored.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    d->text = new QLabel(QStringLiteral("Trwa aktualizacja bazy danych do wersji wymaganej przez program. "
                                        "Przy dużej bazie danych może to potrwać wiele minut."),
                         this);
    d->text->setObjectName(QStringLiteral("text"));
    d->text->setWordWrap(true);
    d->warning = new QLabel(QStringLiteral("Nie zamykaj programu i nie wyłączaj komputera, dopóki aktualizacja "
                                           "się nie zakończy."),
                            this);
    d->warning->setObjectName(QStringLiteral("warning"));
    d->warning->setWordWrap(true);
    QFont bold = d->warning->font();
    bold.setBold(true);
    d->warning->setFont(bold);
    d->told = new QLabel(this);
    d->told->setObjectName(QStringLiteral("told"));
    d->told->setWordWrap(true);
    // A hidden label takes no room in the layout, so an update with nothing to tell shows no gap
    // here.
    d->told->hide();
    d->step = new QLabel(this);
    d->step->setObjectName(QStringLiteral("step"));
    d->step->setWordWrap(true);
    d->bar = new QProgressBar(this);
    d->bar->setObjectName(QStringLiteral("progress"));
    d->bar->setTextVisible(false);
    d->elapsed = new QLabel(elapsedText(0), this);
    d->elapsed->setObjectName(QStringLiteral("elapsed"));
    layout->addWidget(d->text);
    layout->addWidget(d->warning);
    layout->addWidget(d->told);
    layout->addSpacing(8);
    layout->addWidget(d->step);
    layout->addWidget(d->bar);
    layout->addWidget(d->elapsed);
    setMinimumWidth(480);
    // A single statement may run for minutes: the running time shows the program is alive.
    d->clock.start();
    // The ticker only prompts a new text; the time itself is read from the clock, so ticks held up
    // by a busy event loop make the label lag but lose no time.
    d->ticker.setInterval(1000);
    connect(&d->ticker, &QTimer::timeout, this, [this] { d->elapsed->setText(elapsedText(d->clock.elapsed())); });
    d->ticker.start();
}

// Defaulted here, where Private is complete, as unique_ptr needs for deleting it.
GVUpdateWaitDialog::~GVUpdateWaitDialog() = default;

// step counts from 1. With steps at 0 or below the count is unknown and step is ignored.
void GVUpdateWaitDialog::showStep(GVDatabaseUpdater::Step what, int step, int steps)
{
    QString doing;
    switch (what) {
    case GVDatabaseUpdater::Step::Backup:
        doing = QStringLiteral("kopia zapasowa bazy danych przed aktualizacją");
        break;
    case GVDatabaseUpdater::Step::Change:
        doing = QStringLiteral("zmiana bazy danych");
        break;
    case GVDatabaseUpdater::Step::Restore:
        doing = QStringLiteral("Aktualizacja nie powiodła się. Przywracanie bazy danych z kopii zapasowej wykonanej "
                               "przed aktualizacją");
        break;
    case GVDatabaseUpdater::Step::Recover:
        doing = QStringLiteral("Poprzednia aktualizacja została przerwana. Przywracanie bazy danych z kopii "
                               "zapasowej wykonanej przed nią");
        break;
    }
    // For step 3 of 5 the range is 0 to 5 and the value 2, since the third step is still running.
    if (steps > 0) {
        d->step->setText(QStringLiteral("Krok %1 z %2: %3").arg(step).arg(steps).arg(doing));
        d->bar->setRange(0, steps);
        // The bar shows the steps done.
        d->bar->setValue(step - 1);
    } else {
        d->step->setText(doing);
        // A range of 0 to 0 turns the bar into Qt's busy indicator; the next call with a known
        // count gives it a real range again.
        d->bar->setRange(0, 0);
    }
}

void GVUpdateWaitDialog::tell(const QString& text)
{
    // The label itself holds what was told so far: the first text goes in alone, later ones follow
    // after a blank line.
    const QString told = d->told->text();
    d->told->setText(told.isEmpty() ? text : told + QStringLiteral("\n\n") + text);
    d->told->show();
    // As tall as the new text needs at the window's width; the layout alone would not grow a
    // window already shown.
    if (isVisible())
        resize(width(), hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height());
}

QString GVUpdateWaitDialog::text() const
{
    // Just the two fixed texts; what tell() added is not part of it.
    return d->text->text() + QStringLiteral("\n\n") + d->warning->text();
}

QString GVUpdateWaitDialog::stepText() const
{
    return d->step->text();
}

// The bar stays the window's own, so the pointer is good only while the dialog lives.
QProgressBar* GVUpdateWaitDialog::progressBar() const
{
    return d->bar;
}

// Ending the window would not end the update, and ending the program half-way leaves a database
// the next start must put back from its backup first.
void GVUpdateWaitDialog::reject()
{
}

// An ignored event keeps the window open and makes close() return false, for the owner too.
void GVUpdateWaitDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}
