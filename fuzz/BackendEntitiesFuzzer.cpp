// A reply of the service, whatever its body: the envelope of a success (an entity, a list, a page) and
// of a failure (the error, in both of the service's shapes), read as every entity the client reads.
#include "backend/Auth0CredentialsEntity.h"
#include "backend/ErrorEntity.h"
#include "backend/Exception.h"
#include "backend/PageEntity.h"
#include "backend/ResponseParser.h"
#include "backend/model/AccountEntities.h"
#include "backend/model/ChatMessageEntity.h"
#include "backend/model/DAMEntities.h"
#include "backend/model/GraphQLErrorEntity.h"
#include "backend/model/PermissionsEntity.h"
#include "backend/model/RecordingEntities.h"
#include "backend/model/RoomAccessEntity.h"
#include "backend/model/RoomEntities.h"
#include "backend/model/StatsWatermarkEntities.h"
#include "fuzz/FuzzSupport.h"

namespace Halvoren::Fuzz {
namespace {

using namespace Backend;

template <typename... Entities>
void ReadAll(const HTTP::Response& response)
{
    const auto read = [&](auto&& parse) {
        try {
            parse();
        } catch (const std::exception&) {
            // A reply that does not read is an exception for the caller: that is the expected outcome.
        }
    };
    (read([&] { (void)Parse<Entities>(response); }), ...);
    (read([&] { (void)ParseArray<Entities>(response); }), ...);
    read([&] { (void)Parse<ChatMessageEntity, PageEntity, ErrorEntity>(response); });
    read([&] { (void)ParseArray<DAMItemEntity, PageEntity, ErrorEntity>(response); });
}

} // namespace
} // namespace Halvoren::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren::Backend;
    Halvoren::HTTP::Response response;
    response.body = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int status : {200, 400, 401, 500}) {
        response.status = status;
        Halvoren::Fuzz::ReadAll<AcceptedSpecialInviteEntity, AccountInfoEntity, AlertEntity, Auth0CredentialsEntity,
                                ChatMessageEntity, ConnectivityStatsEntity, CreditEntity, DAMFolderEntity,
                                DAMItemEntity, DAMProjectEntity, DAMSidecarEntity, DAMStreamEntity,
                                DashboardRoomEntity, DeviceAttachEntity, ErrorEntity,
                                RoomAccessEntity::FeaturesResponse, GeneratedSpecialInviteEntity,
                                GraphQLErrorEntity, IntegrationTypeEntity, IntegrationsAuthTokenEntity, PageEntity,
                                PermissionsEntity, RecordingEntity, RoomAccessEntity, RoomConnectionInfoEntity,
                                RoomEntity, RoomInviteEntity, RoomMinimalAccessEntity, SSOLegacyCheckEntity,
                                SidecarAuthTokenEntity, SidecarEntity, SidecarListEntity,
                                SpecialInviteExpirationTimeEntity, StreamConfigEntity, StreamKeyEntity,
                                StreamKeyInfoEntity, ValidatedSpecialInviteEntity, VerifiedRoomMFAEntity,
                                WatermarkEntity, WatermarkListEntity>(response);
    }
    return 0;
}
