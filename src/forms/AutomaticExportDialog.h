// Automatic export dialog: sets the interval of the timed export and starts
// it; the export itself (its clock, whether it runs) is AutomaticExport's.
#pragma once

#include "forms/AutomaticExport.h"
#include "toolkit/Form.h"
#include "ui_AutomaticExportDialog.h"

class AutomaticExportDialog : public vistrel::ui::Form, public Ui::TForm5 {
    Q_OBJECT
public:
    AutomaticExportDialog();

    void FormCreate() override;

    // The export this dialog starts; the field shows its interval.
    void setAutomaticExport(AutomaticExport* automaticExport);

signals:
    // "Activate" started the export: the windows go to the tray.
    void activated();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void Label14Click();
    void Label14MouseDown();
    void Label14MouseUp();
    void FormMouseMove();
    // "Start with the session, in the tray": writes or removes the desktop's
    // autostart entry, which starts the program with --tray.
    void CheckBox1Click();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AutomaticExport* automaticExport_ = nullptr;
};

extern AutomaticExportDialog* Form5;
