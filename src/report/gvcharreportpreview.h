/*
 * Declares the preview dialog for text reports. A caller constructs it, passes the pages to
 * setRtfPages and shows it; the other slots serve its buttons, the page setup dialog or a caller
 * that wants another view mode or orientation.
 */
#ifndef GVCHARREPORTPREVIEW_H
#define GVCHARREPORTPREVIEW_H

#include <QDialog>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QStringList>

#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextEdit;

// Shows the laid-out pages of a text report one at a time and prints all or a range of them
// with the margins and font chosen in the page setup dialog.
class GVCharReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit GVCharReportPreview(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                 Qt::WindowFlags flags = {});
    ~GVCharReportPreview() override;

    // 1-based, or -1 before any page has been shown.
    int currentPage() const;
    QPageLayout::Orientation pageOrientation() const;

public slots:
    void printRtfPages();
    // Replaces the previous pages and, if the list is not empty, jumps to page 1.
    void setRtfPages(const QList<QStringList>& pages);
    void showRtfPage(int page);
    void nextPage();
    void prevPage();
    // Enables the navigation buttons to suit the current page; needed after each move.
    void setBoundries();
    void showRichText();
    void setPageOrientation(QPageLayout::Orientation orient);
    void goToPage();
    void firstPage();
    void lastPage();
    void pageSettings();
    void fontChanged(QFont font);
    void marginsChanged(int l, int t, int r, int b);
    void languageChange();
    void showPlainText();

protected:
    // Updates number and label only; showRtfPage also draws the page.
    void setCurrentPage(int page);
    void changeEvent(QEvent* event) override;

private:
    void init();

    struct Private;
    // The pointer is const: the state object is made once and lives as long as the dialog.
    std::unique_ptr<Private> const d;

    // The widgets are children of the dialog, so Qt deletes them and these pointers own nothing.
    QLabel* tlPage = nullptr;
    QLabel* textLabel7 = nullptr;
    QSpinBox* sbGoToPage = nullptr;
    QPushButton* pbFirst = nullptr;
    QPushButton* pbPrev = nullptr;
    QPushButton* pbNext = nullptr;
    QPushButton* pbLast = nullptr;
    QPushButton* pbGoToPage = nullptr;
    QTextEdit* textEdit = nullptr;
    QPushButton* pbExit = nullptr;
    QPushButton* pbPageSettings = nullptr;
    QPushButton* pbPrint = nullptr;
};

#endif // GVCHARREPORTPREVIEW_H
