#include "gui/EjectAction.h"

namespace nimbra {

std::string EjectWarningText(EjectResult result)
{
    switch (result) {
    case EjectResult::Ejected: return {};
    case EjectResult::NotFound: return "ﾊﾝﾄﾞﾙが無効です。このﾄﾞﾗｲﾌﾞは操作できません。";
    case EjectResult::Busy: return "このﾄﾞﾗｲﾌﾞは使用中の可能性があるため取り出せません。";
    case EjectResult::NoService: return "ディスク管理サービス(UDisks2)に接続できないため取り出せません。";
    }
    return {};
}

EjectResult EjectSelectedDrive(const std::string& device, DriveService& drives, const ShowMessage& showMessage)
{
    const EjectResult result = drives.eject(device);
    if (result != EjectResult::Ejected)
        showMessage(BoxKind::Warning, EjectWarningText(result), Buttons::Ok);
    return result;
}

}  // namespace nimbra
