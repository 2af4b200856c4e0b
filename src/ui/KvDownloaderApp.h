#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>

namespace KvDownloader {

class KvDownloaderApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    ~KvDownloaderApp() override;

    // True once OnInit has refused to run beside another instance.
    static bool EndedAsSecondInstance();

private:
    void ShowFirstPage();

    wxSingleInstanceChecker* m_checker = nullptr;
};

}  // namespace KvDownloader

wxDECLARE_APP(KvDownloader::KvDownloaderApp);
