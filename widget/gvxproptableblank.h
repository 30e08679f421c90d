#ifndef GVXPROPTABLEBLANK_H
#define GVXPROPTABLEBLANK_H

#include "gvglobal.h"
#include "gvxproptableex.h"

#include <memory>

// An extended property table that always ends with one blank row, marked red, where the user types
// a new child row; the blank row is never removed, checked or saved.
class GVAPPF_EXPORT GVXPropTableBlank : public GVXPropTableEx
{
    Q_OBJECT
public:
    explicit GVXPropTableBlank(QWidget* parent = nullptr, const char* name = nullptr);
    GVXPropTableBlank(GVRefCounter<GVSqlCursor> cursor, bool flag, QWidget* parent = nullptr,
                      const char* name = nullptr);
    ~GVXPropTableBlank() override;

    // Whether the last row holds only empty texts, "-1" or "-2"; in a row nobody has typed into
    // since it was added, cells still showing what they showed then (the working date, 0,00) count
    // as empty too. False without rows.
    bool checkBlankRow() const;
    void addBlankRow();

    QPalette cellPalette(int row, int col, const QPalette& given) const override;

public slots:
    void refresh() override;
    void removeRow(int row) override;
    bool canSave() override;
    bool saveData() override;
    void addNewRow() override;

private slots:
    void onBlankValueChanged(int row, int col);

protected:
    void init() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> const d;
};

#endif // GVXPROPTABLEBLANK_H
