#ifndef POPUPCALENDAR_H
#define POPUPCALENDAR_H

#include "gvglobal.h"
#include <QDate>
#include <QDialog>
#include <QFont>
#include <QPoint>
#include <memory>

// Small modal month calendar: two header rows (month title, weekday names) over six rows of days
// starting with the 1st of the month. Escape goes back to the start date.
class GVAPPF_EXPORT PopupCalendar : public QDialog
{
    Q_OBJECT
public:
    PopupCalendar(const QDate& date, const QPoint& pos, QWidget* parent = nullptr,
                  const char* name = nullptr);
    ~PopupCalendar() override;

    // Runs one modal pick and returns the date the calendar holds when it closes.
    static QDate getDate(QWidget* parent, const QDate& date, const QPoint& pos);

    QDate date() const;
    void setDate(const QDate& date);
    QFont calendarFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void moveBy(int days);

    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // POPUPCALENDAR_H
