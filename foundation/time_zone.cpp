/*
 * This code works out the UTC offset text, such as "-03:00", for a Brazilian state at a given
 * time. UTCPorUF takes one copy of the shared setting, and its mode picks the source: the
 * computer's clock, the manual text, or the state table combined with the daylight-saving season.
 * Season limits are computed from Sundays of the month and from Carnival, which in turn comes from
 * Easter. Each setting object guards its mode and text with its own mutex and keeps the text empty
 * outside manual mode.
 */
#include "foundation/time_zone.h"

#include <cstdlib>

#include "rtl/exception.h"
#include "rtl/numbers.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// The seasons that the federal decrees kept in force under the rules below:
// from 2008/09 to the one that ended in February 2019 (daylight saving was
// abolished afterwards).
constexpr int kPrimeiraTemporada = 2008;
// A season is named by the year it starts in, so 2018 covers the one ending in February 2019.
constexpr int kUltimaTemporada = 2018;

std::string TextoDoOffset(int minutos) {
  const int abs = std::abs(minutos);
  rtl::DateTimeParts p;
  p.hour = abs / 60 % 100;
  p.minute = abs % 60;
  std::string s(1, minutos < 0 ? '-' : '+');
  rtl::AppendTime(s, p, ':');
  // AppendTime also writes the seconds: -180 first gives "-03:00:00".
  s.resize(6);  // sign, hours, ":", minutes
  return s;
}

bool DoisDigitos(std::string_view s) {
  return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
}

void ValidarTimeZone(std::string_view v) {
  // The length goes first because the checks below index fixed positions.
  if (v.size() != 6) throw rtl::Exception("Tamanho de TimeZone deve ser 6. Ex: -03:00");
  if (v[0] != '+' && v[0] != '-')
    throw rtl::Exception("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
  if (v[3] != ':') throw rtl::Exception("Quarto caractere deve ser \":\". Ex: -03:00");
  const std::string_view hh = v.substr(1, 2);
  // 99 stands for "not two digits" and lies outside the range with either sign.
  int hora = DoisDigitos(hh) ? (hh[0] - '0') * 10 + (hh[1] - '0') : 99;
  if (v[0] == '-') hora = -hora;
  if (!DoisDigitos(hh) || hora < -11 || hora > 14)
    throw rtl::Exception("Hora deve estar entre -11 a +14. Ex: -03:00");
  const std::string_view mm = v.substr(4, 2);
  const int minuto = DoisDigitos(mm) ? (mm[0] - '0') * 10 + (mm[1] - '0') : 99;
  if (minuto > 59) throw rtl::Exception("Minuto deve estar entre 0 a 59. Ex: -03:00");
}

bool Contem(std::string_view lista, std::string_view uf) {
  // A code containing a dot could match across two neighbours, as "SP.RJ" would. The dots added
  // below make only whole codes match.
  if (uf.empty() || uf.find('.') != std::string_view::npos) return false;
  return rtl::Pos("." + std::string(uf) + ".", lista) > 0;
}

}  // namespace

// ---------------------------------------------------------------- TTimeZoneConf

void TTimeZoneConf::Assign(const TTimeZoneConf& Source) {
  if (&Source == this) return;
  TTimeZoneModoDeteccao modo;
  std::string texto;
  // The source's lock is released before this object's lock is taken, so two settings assigned to
  // each other at once cannot deadlock.
  Source.Ler(modo, texto);
  std::lock_guard<std::mutex> lock(mutex_);
  modo_ = modo;
  texto_ = std::move(texto);
}

TTimeZoneModoDeteccao TTimeZoneConf::ModoDeteccao() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return modo_;
}

std::string TTimeZoneConf::TimeZoneStr() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return texto_;
}

// Returns both fields from the same moment; calling the two getters in turn could mix an old mode
// with a new text.
void TTimeZoneConf::Ler(TTimeZoneModoDeteccao& Modo, std::string& Texto) const {
  std::lock_guard<std::mutex> lock(mutex_);
  Modo = modo_;
  Texto = texto_;
}

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao Value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Value == modo_) return;
  modo_ = Value;
  if (modo_ != tzManual) {
    texto_.clear();
  } else if (texto_.empty()) {
    // Runs with the mutex held. OffsetDoComputador must not read this setting, since the mutex
    // cannot be locked twice by one thread.
    texto_ = OffsetDoComputador();
  }
}

void TTimeZoneConf::SetTimeZoneStr(std::string_view Value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Value == texto_) return;
  if (modo_ != tzManual) {
    texto_.clear();
    return;
  }
  if (rtl::Trim(Value).empty()) {
    texto_ = OffsetDoComputador();
    return;
  }
  // Throws before the assignment, so a refused text leaves the old one in place.
  ValidarTimeZone(Value);
  texto_ = std::string(Value);
}

TTimeZoneConf& TimeZoneConfGlobal() {
  static TTimeZoneConf global;
  return global;
}

// ---------------------------------------------------------------- formats

std::string DataHoraParaISO(rtl::TDateTime DataHora) {
  const rtl::DateTimeParts p = rtl::DecodeDateTime(DataHora);
  std::string s;
  s.reserve(19);
  rtl::AppendDate(s, p, '-');
  s.push_back('T');
  rtl::AppendTime(s, p, ':');
  return s;
}

std::string IntToStrZeros(int64_t Numero, int Tamanho) {
  if (Tamanho <= 0) return "";
  // The added zeros guarantee enough characters to cut from: 7 with width 3 gives "0007", then
  // "007".
  const std::string s = std::string(static_cast<size_t>(Tamanho), '0') + rtl::IntToStr(Numero);
  return s.substr(s.size() - static_cast<size_t>(Tamanho));
}

// ---------------------------------------------------------------- offsets

std::string OffsetDoComputador() {
  const rtl::Clock& clock = rtl::GetClock();
  // The offset is asked for the UTC instant, because a local time can occur twice when clocks go
  // back.
  return TextoDoOffset(clock.UtcOffsetMinutes(clock.NowUtc()));
}

std::string UTCPorUF(std::string_view UF, rtl::TDateTime DataHora) {
  TTimeZoneModoDeteccao modo;
  std::string texto;
  TimeZoneConfGlobal().Ler(modo, texto);
  switch (modo) {
    case tzSistema:
      return OffsetDoComputador();
    case tzManual:
      return texto;
    case tzPCN:
      break;
  }
  // This must come before the season test, which returns false for an empty or numeric code.
  if (UF.empty() || UF == "90" || UF == "91") UF = "DF";
  const bool verao = HorarioDeVerao(UF, DataHora);
  if (Contem(".AM.RR.RO.MT.MS.", UF)) return verao ? "-03:00" : "-04:00";
  if (Contem(".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.", UF))
    return verao ? "-02:00" : "-03:00";
  if (UF == "AC") return "-05:00";
  return "-03:00";
}

bool HorarioDeVerao(std::string_view UF, rtl::TDateTime DataHora) {
  if (!Contem(".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.", UF)) return false;
  int ano, mes, dia;
  rtl::DecodeDate(DataHora, ano, mes, dia);
  // January to September belong to the season begun the year before: January 2018 gives 2017. From
  // March on, that season has already ended and the range test below fails.
  const int inicio = mes >= 10 ? ano : ano - 1;
  if (inicio < kPrimeiraTemporada || inicio > kUltimaTemporada) return false;
  return InicioHorarioVerao(inicio) <= DataHora && DataHora <= FimHorarioVerao(inicio + 1);
}

rtl::TDateTime InicioHorarioVerao(int Ano) {
  return Ano < 2018 ? TerceiroDomingo(Ano, 10) : PrimeiroDomingo(Ano, 11);
}

rtl::TDateTime FimHorarioVerao(int Ano) {
  const rtl::TDateTime terceiro = TerceiroDomingo(Ano, 2);
  // Two days before Carnival Tuesday is its Sunday; when that is the third Sunday of February, the
  // season lasts one week longer.
  return DataCarnaval(Ano) - 2 == terceiro ? terceiro + 7 : terceiro;
}

rtl::TDateTime PrimeiroDomingo(int Ano, int Mes) {
  const rtl::TDateTime primeiro = rtl::EncodeDate(Ano, Mes, 1);
  // DayOfWeek counts Sunday as 1. 1 November 2018 was a Thursday, 5, so (8-5)%7 = 3 leads to the
  // 4th; for a Sunday the remainder makes it 0.
  return primeiro + (8 - rtl::DayOfWeek(primeiro)) % 7;
}

rtl::TDateTime TerceiroDomingo(int Ano, int Mes) { return PrimeiroDomingo(Ano, Mes) + 14; }

rtl::TDateTime DataPascoa(int Ano) {
  const int a = Ano % 19, b = Ano % 4, c = Ano % 7;
  const int d = (19 * a + 24) % 30;
  const int e = (2 * b + 4 * c + 6 * d + 5) % 7;
  // For 2019, a = 5, b = 3 and c = 3 give d = 29 and e = 1; 30-9 is 21 April. A sum of 9 is still
  // 31 March.
  if (d + e > 9) return rtl::EncodeDate(Ano, 4, d + e - 9);
  return rtl::EncodeDate(Ano, 3, d + e + 22);
}

rtl::TDateTime DataCarnaval(int Ano) { return DataPascoa(Ano) - 47; }

}  // namespace foundation
