#pragma once

#include <QDialog>

class QLineEdit;
class Report;
class ReportViewer;

// The engine's preview window: the viewer with page and zoom controls and "&Imprimir".
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const Report &report, const QString &printCaption, QWidget *parent = nullptr);
    ReportViewer *viewer() const { return m_viewer; }

private:
    const Report &m_report;
    ReportViewer *m_viewer;
    QLineEdit *m_page;
};
