#pragma once

#include "ReportTemplate.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolBar;
class Report;
class ReportViewer;
class DesignCanvas;

// The template designer: the page and its bands in millimetres, a palette the caller
// restricts, components added by kind and click, moved and resized by mouse and arrow keys,
// deleted, copied and pasted; a property editor, band heights, groups and page setup; a
// preview page; Save. Asks before closing with unsaved changes.
class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    ReportDesigner(Report &report, const QString &path, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The kinds offered (ReportTemplate::kinds() order is kept).
    void setPalette(const QStringList &kinds);
    QStringList paletteKinds() const { return m_kinds; }

    // Called when a component is created: kind and generated name in, the name to give out.
    // A name that is invalid or already borne (letter case ignored) is refused with an error
    // box and the generated name stays.
    std::function<QString(const QString &kind, const QString &generated)> onCreateComponent;

    ReportTemplate &workingTemplate() { return m_template; }
    bool modified() const { return m_modified; }

    // Adds a component of kind at a place (mm) of a band (Report's band codes: 0 title, 1 page
    // header, 2 detail, 3 summary, 4 page footer, 100 + g group header, 200 + g footer).
    ReportComponent *addComponent(const QString &kind, int band, const QPointF &mm);
    // A name for a component, as the create hook and the property editor give it.
    bool rename(const QString &oldName, const QString &newName);
    void select(const QString &name);
    QString selected() const { return m_selected; }
    void removeSelected();
    void copySelected();
    void paste();
    void moveSelected(double dxMm, double dyMm, bool resize);
    bool save(QString *error = nullptr);
    // Saves, or shows why it could not.
    bool saveOrTell();
    void showPreview();
    // Asks before closing with unsaved changes.
    void reject() override;

    // The design canvas, and the point on it of a place (mm) of a band: where the mouse puts
    // and picks components.
    QWidget *canvas() const;
    QPoint canvasPoint(int band, const QPointF &mm) const;

    ReportBand *bandOf(int code);
    QList<int> bandCodes() const;
    static QString bandTitle(int code, const ReportTemplate &t);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class DesignCanvas;
    // The editing keys of the canvas: arrows move (Shift: resize), Delete, copy, paste, save.
    bool editKey(QKeyEvent *event);
    void changed();
    void loadProperties();
    void applyProperties();
    ReportComponent *component(const QString &name);
    int bandOfComponent(const QString &name) const;
    bool askToSave();

    Report &m_report;
    QString m_path;
    ReportTemplate m_template;
    QStringList m_kinds;
    QString m_selected;
    QString m_armedKind;
    bool m_modified = false;
    bool m_loading = false;
    QJsonObject m_clipboard;
    int m_clipboardBand = 2;

    QToolBar *m_palette = nullptr;
    QTabWidget *m_tabs = nullptr;
    DesignCanvas *m_canvas = nullptr;
    ReportViewer *m_preview = nullptr;
    QLineEdit *m_name = nullptr, *m_text = nullptr, *m_format = nullptr, *m_onFormat = nullptr,
              *m_onGetText = nullptr, *m_imageFile = nullptr, *m_reset = nullptr, *m_fontFamily = nullptr;
    QComboBox *m_field = nullptr, *m_calc = nullptr, *m_sysvar = nullptr, *m_align = nullptr, *m_shape = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr, *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr, *m_wrap = nullptr, *m_autoSize = nullptr, *m_visible = nullptr, *m_frame = nullptr;
    QComboBox *m_band = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QDoubleSpinBox *m_marginL = nullptr, *m_marginT = nullptr, *m_marginR = nullptr, *m_marginB = nullptr;
    QSpinBox *m_columns = nullptr;
    QCheckBox *m_landscape = nullptr;
};
