#include "net/http_download.h"

#include "net/download_batch.h"

DownloadResult CHttpDownload::Download(const std::wstring& url, const std::wstring& targetPath) {
  return CDownloadBatch(options_).Run({DownloadJob{url, targetPath, L"", nullptr}}, nullptr).front();
}
