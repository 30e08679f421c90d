/*
 * Declares the page setup dialog, which a caller fills through setPageFont and setMargins, shows,
 * and hears from through two signals sent on OK.
 */
#ifndef GVPAGESETUP_H
#define GVPAGESETUP_H

#include <QDialog>
#include <QFont>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Margins (millimetres) and font of a text report before printing; OK hands back only what changed.
class GVPageSetup : public QDialog
{
    Q_OBJECT
public:
    explicit GVPageSetup(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                         Qt::WindowFlags flags = {});
    ~GVPageSetup() override;

public slots:
    void reportsFont();
    void setPageFont(const QFont& font);
    // Marks the margins as edited; the signal below shares its name, so connections to either must
    // choose with qOverload.
    void marginsChanged();
    void setMargins(int l, int t, int r, int b);
    void languageChange();

signals:
    void fontChanged(QFont font);
    // Margins in the order left, top, right, bottom.
    void marginsChanged(int l, int t, int r, int b);

protected slots:
    // Emits the signals for whatever the flags mark, then closes.
    void ok();

protected:
    void changeEvent(QEvent* event) override;

private:
    void init();

    struct Private;
    std::unique_ptr<Private> const d;
    // These two flags decide which signals ok() emits; init() clears them.
    bool fontWasChanged = false;
    bool marginsWereChanged = false;

    QGroupBox* groupBox1 = nullptr;
    QLabel* textLabel1 = nullptr;
    QLabel* textLabel1_2 = nullptr;
    QLabel* textLabel1_3 = nullptr;
    QLabel* textLabel1_4 = nullptr;
    QSpinBox* sbLeftMargin = nullptr;
    QSpinBox* sbRightMargin = nullptr;
    QSpinBox* sbTopMargin = nullptr;
    QSpinBox* sbBottomMargin = nullptr;
    QGroupBox* groupBox25 = nullptr;
    QLineEdit* leFontTest = nullptr;
    QPushButton* pbFontSettings = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
};

#endif // GVPAGESETUP_H
