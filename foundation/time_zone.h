#pragma once
// Date-times of the national layouts (ISO form, UTC offset by state, Brazilian
// daylight saving) and the process-wide time-zone setting.
#include <mutex>
#include <string>
#include <string_view>

#include "rtl/datetime.h"

namespace foundation {

enum TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

// How the UTC offset of documents is decided. Every member is safe to call
// from several threads (the shared instance is read by every writer).
class TTimeZoneConf {
public:
  TTimeZoneConf() = default;
  TTimeZoneConf(const TTimeZoneConf&) = delete;
  TTimeZoneConf& operator=(const TTimeZoneConf&) = delete;

  // Copies the mode and the text of Source as they stand.
  void Assign(const TTimeZoneConf& Source);

  TTimeZoneModoDeteccao ModoDeteccao() const;
  // Outside tzManual the text is emptied; entering tzManual with an empty
  // text fills it with the computer's offset.
  void SetModoDeteccao(TTimeZoneModoDeteccao Value);

  std::string TimeZoneStr() const;
  // Outside tzManual the value is dropped; a blank value takes the computer's
  // offset; otherwise it must read like "-03:00" (raises rtl::Exception).
  void SetTimeZoneStr(std::string_view Value);

  // Mode and text read together.
  void Ler(TTimeZoneModoDeteccao& Modo, std::string& Texto) const;

private:
  mutable std::mutex mutex_;
  TTimeZoneModoDeteccao modo_ = tzSistema;
  std::string texto_;
};

// The process's setting, created on first use with tzSistema.
TTimeZoneConf& TimeZoneConfGlobal();

// 2017-05-02T10:15:00 (no milliseconds, no offset).
std::string DataHoraParaISO(rtl::TDateTime DataHora);
// The last Tamanho characters of Tamanho zeros followed by Numero: (7, 3) "007", (12345, 3) "345".
std::string IntToStrZeros(int64_t Numero, int Tamanho);

// The computer's current offset from UTC, "-03:00".
std::string OffsetDoComputador();
// The offset written in documents issued in UF at DataHora, by the shared setting.
std::string UTCPorUF(std::string_view UF, rtl::TDateTime DataHora);
// Whether DataHora falls in a Brazilian daylight-saving season for UF
// (the seasons from 2008/09 to the one that ended in February 2019).
bool HorarioDeVerao(std::string_view UF, rtl::TDateTime DataHora);
rtl::TDateTime InicioHorarioVerao(int Ano);
rtl::TDateTime FimHorarioVerao(int Ano);
rtl::TDateTime PrimeiroDomingo(int Ano, int Mes);
rtl::TDateTime TerceiroDomingo(int Ano, int Mes);
rtl::TDateTime DataPascoa(int Ano);
rtl::TDateTime DataCarnaval(int Ano);

}  // namespace foundation
