#include "forms/Unit7.h"

#include "core/FolderCreation.h"
#include "forms/Unit4.h"
#include "toolkit/ErrorBox.h"

#include <QFile>

TForm7* Form7 = nullptr;

TForm7::TForm7()
{
    // The form description holds the client area of a 273 x 146 window with
    // a small caption and sizing frame.
    setupUi(this);
    setBorder(Border::SizeToolWin, SystemMenu);
    move(423, 315);
    Label1->adjustSize();
    Label2->adjustSize();

    Timer1.setInterval(10);
    connect(&Timer1, &QTimer::timeout, this, &TForm7::Timer1Timer);
    Timer1.start();
    pollWhileShown(Timer1, [this] { Timer1Timer(); });
}

void TForm7::FormActivate()
{
    Edit1->clear();
}

void TForm7::Timer1Timer()
{
    vistrel::ui::guarded([&] { BitBtn1->setEnabled(!Edit1->text().isEmpty()); });
}

void TForm7::BitBtn1Click()
{
    vistrel::ui::guarded([&] {
        // The dialog closes in every case, also after a failure below.
        struct CloseAtEnd {
            TForm7* form;
            ~CloseAtEnd()
            {
                vistrel::ui::guarded([this] { form->closeForm(); });
            }
        } closeAtEnd{this};

        // Windows drive roots; never a Linux path, kept so that the
        // field's rules stay the same on every system.
        QString field = Form4->Edit1->text();
        if (field == QStringLiteral("C:\\"))
            field = QStringLiteral("C:");
        if (field == QStringLiteral("D:\\"))
            field = QStringLiteral("D:");
        Form4->Edit1->setText(field);

        const vistrel::FolderCreation made
            = vistrel::createFolder(QFile::encodeName(field).toStdString(), QFile::encodeName(Edit1->text()).toStdString());
        // A name that would reach outside the shown folder selects nothing
        // either: the output directory dialog keeps what it showed.
        if (made.refused)
            return;
        if (made.isDirectory)
            Form4->DirectoryListBox1->setDirectory(made.path);
        Form4->Edit1->setText(QFile::decodeName(QByteArray::fromStdString(made.path)));
    });
}

void TForm7::BitBtn2Click()
{
    vistrel::ui::guarded([&] { closeForm(); });
}
