/*
 * Checks one identifier at a time by cleaning the supplied text and passing it to the routine for
 * the chosen kind. The routines share the cleaned text and return nothing: each writes a message
 * on failure, and an empty message means the check passed. Validar clears the old results before
 * the routine runs, then turns the message into its return value, the callback and, if asked, an
 * exception. The cheque, PIS and SUFRAMA checks share one digit calculator, which has to be put
 * back to its defaults before each use. The free functions at the end run a fresh validator for
 * each call, so no settings carry over.
 */
#include "foundation/vst_validador.h"

#include <array>

#include "foundation/calc_digito.h"
#include "foundation/cpf_cnpj.h"
#include "foundation/inscricao_estadual.h"
#include "rtl/exception.h"
#include "rtl/format.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// Ranges do not overlap, so the first match is the only one and the rows need not be sorted (490
// stands before 460). Prefixes in no row, such as 140 to 199, are rejected. The size is spelled
// out: an extra row without raising it fails to compile, while a removed row without lowering it
// leaves a zeroed row with a null Descricao.
const std::array<TRangePrefixGTIN, 127> kPrefixosGTIN = {{
    {0, 19, false, "GS1 US"},
    {20, 29, true, "Números de circulação restrita dentro da região"},
    {30, 39, false, "GS1 US"},
    {40, 49, true, "GS1 Números de circulação restrita dentro da empresa"},
    {50, 59, true, "GS1 US reserved for future use"},
    {60, 139, false, "GS1 US"},
    {200, 299, true, "GS1 Números de circulação restrita dentro da região"},
    {300, 379, false, "GS1 France"},
    {380, 380, false, "GS1 Bulgaria"},
    {383, 383, false, "GS1 Slovenija"},
    {385, 385, false, "GS1 Croatia"},
    {387, 387, false, "GS1 BIH (Bosnia-Herzegovina)"},
    {389, 389, false, "GS1 Montenegro"},
    {400, 440, false, "GS1 Germany"},
    {450, 459, false, "GS1 Japan"},
    {490, 499, false, "GS1 Japan"},
    {460, 469, false, "GS1 Russia"},
    {470, 470, false, "GS1 Kyrgyzstan"},
    {471, 471, false, "GS1 Taiwan"},
    {474, 474, false, "GS1 Estonia"},
    {475, 475, false, "GS1 Latvia"},
    {476, 476, false, "GS1 Azerbaijan"},
    {477, 477, false, "GS1 Lithuania"},
    {478, 478, false, "GS1 Uzbekistan"},
    {479, 479, false, "GS1 Sri Lanka"},
    {480, 480, false, "GS1 Philippines"},
    {481, 481, false, "GS1 Belarus"},
    {482, 482, false, "GS1 Ukraine"},
    {483, 483, false, "GS1 Turkmenistan"},
    {484, 484, false, "GS1 Moldova"},
    {485, 485, false, "GS1 Armenia"},
    {486, 486, false, "GS1 Georgia"},
    {487, 487, false, "GS1 Kazakstan"},
    {488, 488, false, "GS1 Tajikistan"},
    {489, 489, false, "GS1 Hong Kong"},
    {500, 509, false, "GS1 UK"},
    {520, 521, false, "GS1 Association Greece"},
    {528, 528, false, "GS1 Lebanon"},
    {529, 529, false, "GS1 Cyprus"},
    {530, 530, false, "GS1 Albania"},
    {531, 531, false, "GS1 Macedonia"},
    {535, 535, false, "GS1 Malta"},
    {539, 539, false, "GS1 Ireland"},
    {540, 549, false, "GS1 Belgium & Luxembourg"},
    {560, 560, false, "GS1 Portugal"},
    {569, 569, false, "GS1 Iceland"},
    {570, 579, false, "GS1 Denmark"},
    {590, 590, false, "GS1 Poland"},
    {594, 594, false, "GS1 Romania"},
    {599, 599, false, "GS1 Hungary"},
    {600, 601, false, "GS1 South Africa"},
    {603, 603, false, "GS1 Ghana"},
    {604, 604, false, "GS1 Senegal"},
    {608, 608, false, "GS1 Bahrain"},
    {609, 609, false, "GS1 Mauritius"},
    {611, 611, false, "GS1 Morocco"},
    {613, 613, false, "GS1 Algeria"},
    {615, 615, false, "GS1 Nigeria"},
    {616, 616, false, "GS1 Kenya"},
    {618, 618, false, "GS1 Ivory Coast"},
    {619, 619, false, "GS1 Tunisia"},
    {620, 620, false, "GS1 Tanzania"},
    {621, 621, false, "GS1 Syria"},
    {622, 622, false, "GS1 Egypt"},
    {623, 623, false, "GS1 Brunei"},
    {624, 624, false, "GS1 Libya"},
    {625, 625, false, "GS1 Jordan"},
    {626, 626, false, "GS1 Iran"},
    {627, 627, false, "GS1 Kuwait"},
    {628, 628, false, "GS1 Saudi Arabia"},
    {629, 629, false, "GS1 Emirates"},
    {640, 649, false, "GS1 Finland"},
    {690, 699, false, "GS1 China"},
    {700, 709, false, "GS1 Norway"},
    {729, 729, false, "GS1 Israel"},
    {730, 739, false, "GS1 Sweden"},
    {740, 740, false, "GS1 Guatemala"},
    {741, 741, false, "GS1 El Salvador"},
    {742, 742, false, "GS1 Honduras"},
    {743, 743, false, "GS1 Nicaragua"},
    {744, 744, false, "GS1 Costa Rica"},
    {745, 745, false, "GS1 Panama"},
    {746, 746, false, "GS1 Republica Dominicana"},
    {750, 750, false, "GS1 Mexico"},
    {754, 755, false, "GS1 Canada"},
    {759, 759, false, "GS1 Venezuela"},
    {760, 769, false, "GS1 Schweiz; Suisse; Svizzera"},
    {770, 771, false, "GS1 Colombia"},
    {773, 773, false, "GS1 Uruguay"},
    {775, 775, false, "GS1 Peru"},
    {777, 777, false, "GS1 Bolivia"},
    {778, 779, false, "GS1 Argentina"},
    {780, 780, false, "GS1 Chile"},
    {784, 784, false, "GS1 Paraguay"},
    {786, 786, false, "GS1 Ecuador"},
    {789, 790, false, "GS1 Brasil"},
    {800, 839, false, "GS1 Italy"},
    {840, 849, false, "GS1 Spain"},
    {850, 850, false, "GS1 Cuba"},
    {858, 858, false, "GS1 Slovakia"},
    {859, 859, false, "GS1 Czech"},
    {860, 860, false, "GS1 Serbia"},
    {865, 865, false, "GS1 Mongolia"},
    {867, 867, false, "GS1 North Korea"},
    {868, 869, false, "GS1 Turkey"},
    {870, 879, false, "GS1 Netherlands"},
    {880, 880, false, "GS1 South Korea"},
    {884, 884, false, "GS1 Cambodia"},
    {885, 885, false, "GS1 Thailand"},
    {888, 888, false, "GS1 Singapore"},
    {890, 890, false, "GS1 India"},
    {893, 893, false, "GS1 Vietnam"},
    {896, 896, false, "GS1 Pakistan"},
    {899, 899, false, "GS1 Indonesia"},
    {900, 919, false, "GS1 Austria"},
    {930, 939, false, "GS1 Australia"},
    {940, 949, false, "GS1 New Zealand"},
    {950, 950, true, "GS1 Global Office"},
    {951, 951, true, "Numeracao para EPC Tag Data Standard"},
    {955, 955, false, "GS1 Malaysia"},
    {958, 958, false, "GS1 Macau"},
    {960, 969, true, "Global Office (GTIN-8s)"},
    {977, 977, true, "Serial publications (ISSN)"},
    {978, 979, true, "Bookland (ISBN)"},
    {980, 980, true, "Refund receipts"},
    {981, 984, true, "GS1 Coupon identification for common currency areas"},
    {990, 999, true, "GS1 Coupon identification"},
}};

// Bounds are fixed eight-digit texts, so comparing them as text orders them as numbers. AM, DF and
// GO each own two separate ranges, so a UF may match a later row after failing an earlier one.
// CEPs below 01000000 belong to no row.
const std::array<TRangeCEP, 30> kFaixasCEP = {{
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"}, {"29000000", "29999999", "ES"},
    {"30000000", "39999999", "MG"}, {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"}, {"58000000", "58999999", "PB"},
    {"59000000", "59999999", "RN"}, {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"}, {"68900000", "68999999", "AP"},
    {"69000000", "69299999", "AM"}, {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"}, {"72800000", "72999999", "GO"},
    {"73000000", "73699999", "DF"}, {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"}, {"79000000", "79999999", "MS"},
    {"80000000", "87999999", "PR"}, {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
}};

// Kind names of the "não pode ser vazio." message, in ordinal order.
const char* NomeDoTipo(TVstValTipoDocto tipo) {
  // Indexed by the enum's ordinal, so a new kind needs its name at the same position. A value
  // outside the list gets "Documento", which lets an empty identifier of unknown kind still
  // produce a message.
  static constexpr const char* kNomes[] = {
      "CPF", "CNPJ", "UF", "Inscrição Estadual", "Número de Cheque", "PIS", "CEP", "Número de Cartão",
      "SUFRAMA", "GTIN", "Renavam", "E-Mail", "Carteira Nacional de Habilitação", "Prefixo do Código GTIN"};
  const int i = static_cast<int>(tipo);
  return i >= 0 && i < static_cast<int>(std::size(kNomes)) ? kNomes[i] : "Documento";
}

// Calls front(), so s must not be empty; callers check for 11 digits first.
bool TodosIguais(std::string_view s) { return s.find_first_not_of(s.front()) == std::string_view::npos; }

// Meaningful for '0' to '9' only, so the checks confirm that the text is all digits before calling
// it.
int Digito(char c) { return c - '0'; }

std::string DigitoTexto(int d) { return std::to_string(d); }

// Characters an e-mail address may not hold.
constexpr std::u32string_view kProibidosEmail =
    U" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>\u02DC\u02C6´ª\u00BA+¹²³";

}  // namespace

// Both spans view tables with static storage, so they stay usable after the call.
std::span<const TRangePrefixGTIN> PrefixosGTIN() { return kPrefixosGTIN; }
std::span<const TRangeCEP> FaixasCEP() { return kFaixasCEP; }

TVstValidador::TVstValidador() : calcDigito_(std::make_unique<TVstCalcDigito>()) {}

// Defined here and not in the header, where TVstCalcDigito is only forward-declared: unique_ptr
// needs the complete type to delete it.
TVstValidador::~TVstValidador() = default;

// Setting the same text again returns at once and keeps the results of the last check. A new text
// puts a placeholder in the message, so a non-empty Mensagem is a verdict only after Validar has
// run.
void TVstValidador::SetDocumento(std::string_view valor) {
  if (valor == documento_) return;
  documento_ = std::string(valor);
  mensagem_ = "Função Validar não foi chamada";
  digitoCalculado_.clear();
  documentoLimpo_ = Normalizar(documento_);
}

// Drops the characters of IgnorarChar, raises a to z to capitals and trims the ends:
// "123.456.789-09" becomes "12345678909" and "sp " becomes "SP". It works on code points, so
// IgnorarChar may hold accented characters, but accented letters are not capitalised. Blanks
// inside the text stay unless IgnorarChar lists them. An e-mail is only trimmed, since "." and "-"
// belong to it.
std::string TVstValidador::Normalizar(std::string_view valor) const {
  if (TipoDocto == docEmail) return rtl::Trim(valor);
  const std::u32string ignorar = rtl::ToU32(IgnorarChar);
  std::string r;
  r.reserve(valor.size());
  for (char32_t c : rtl::ToU32(valor)) {
    if (ignorar.find(c) != std::u32string::npos) continue;
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    rtl::AppendUtf8(r, c);
  }
  return rtl::Trim(r);
}

// Fills on the left, so "123" with size 11 becomes "00000000123". It changes the shared cleaned
// text, so DocumentoLimpo afterwards shows the filled number; callers test the length after it.
void TVstValidador::AjustarD(int tamanho) {
  documentoLimpo_ = rtl::FillLeftToWidth(documentoLimpo_, tamanho, '0');
}

bool TVstValidador::Validar() {
  mensagem_.clear();
  // Done again although SetDocumento already did it: TipoDocto and IgnorarChar are public and may
  // have changed since, and an earlier run may have left the text zero-filled.
  documentoLimpo_ = Normalizar(documento_);
  digitoCalculado_.clear();

  // Text made only of ignored characters, such as ".-/", counts as empty too. Ending here
  // guarantees the kind checks at least one character, which those that take D.size() - 1 depend
  // on.
  if (documentoLimpo_.empty()) {
    if (PermiteVazio) return true;
    mensagem_ = std::string(NomeDoTipo(TipoDocto)) + " não pode ser vazio.";
  }

  if (mensagem_.empty()) {
    switch (TipoDocto) {
      case docCPF: ValidarCPF(); break;
      case docCNPJ: ValidarCNPJ(); break;
      case docUF: ValidarUF(documentoLimpo_); break;
      case docInscEst: ValidarIE(); break;
      case docNumCheque: ValidarCheque(); break;
      case docPIS: ValidarPIS(); break;
      case docCEP: ValidarCEP(); break;
      case docCartaoCredito: ValidarCartao(); break;
      case docSuframa: ValidarSuframa(); break;
      case docGTIN: ValidarGTIN(); break;
      case docRenavam: ValidarRenavam(); break;
      case docEmail: ValidarEmail(); break;
      case docCNH: ValidarCNH(); break;
      case docPrefixoGTIN: ValidarPrefixoGTIN(); break;
      // An unknown kind raises whatever RaiseExcept says, and without calling OnMsgErro.
      default: throw rtl::Exception("Tipo de documento informado inválido!");
    }
  }

  if (mensagem_.empty()) return true;
  // The callback runs before the exception, so it receives the message even when RaiseExcept is
  // set.
  if (OnMsgErro) OnMsgErro(mensagem_);
  if (RaiseExcept) throw rtl::Exception(mensagem_);
  return false;
}

void TVstValidador::ValidarCPF() {
  if (AjustarTamanho) AjustarD(11);
  const std::string& D = documentoLimpo_;
  if (D.size() != 11 || !rtl::IsAllDigits(D)) {
    mensagem_ = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // Numbers of one repeated digit, such as 11111111111, have matching check digits, so the
  // comparison below would accept them.
  if (TodosIguais(D)) {
    mensagem_ = "CPF inválido !";
    return;
  }
  digitoCalculado_ = DigitosVerificadoresCPF(D.substr(0, 9));
  // Both check digits are compared together as text: 12345678909 splits into the body 123456789
  // and the digits 09.
  if (D.substr(9) != digitoCalculado_) {
    mensagem_ = "CPF inválido.";
    if (ExibeDigitoCorreto) mensagem_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

void TVstValidador::ValidarCNPJ() {
  if (AjustarTamanho) AjustarD(14);
  const std::string& D = documentoLimpo_;
  if (D.size() != 14 || !rtl::IsAllDigits(D)) {
    mensagem_ = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // Only the all-zero number is singled out; other repeated digits are left to the check-digit
  // comparison. With AjustarTamanho set, a lone "0" is filled to this value and rejected here.
  if (D == "00000000000000") {
    mensagem_ = "CNPJ inválido.";
    return;
  }
  digitoCalculado_ = DigitosVerificadoresCNPJ(D.substr(0, 12));
  if (D.substr(12) != digitoCalculado_) {
    mensagem_ = "CNPJ inválido.";
    if (ExibeDigitoCorreto) mensagem_ += ".. Digito calculado: " + digitoCalculado_;
  }
}

// Takes the UF as an argument because it serves both docUF, with the cleaned document, and the CEP
// check, with Complemento.
void TVstValidador::ValidarUF(const std::string& uf) {
  if (!EhSiglaUF(uf)) mensagem_ = "UF inválido: " + uf;
}

// The rules by state live in VerificarInscricaoEstadual; v carries the inputs in and the results
// out. Documento is copied back as well, so DocumentoLimpo shows the form that routine left in it.
void TVstValidador::ValidarIE() {
  TVerificacaoIE v;
  v.Documento = documentoLimpo_;
  v.UF = Complemento;
  v.AjustarTamanho = AjustarTamanho;
  v.ExibeDigitoCorreto = ExibeDigitoCorreto;
  VerificarInscricaoEstadual(v);
  mensagem_ = v.Mensagem;
  digitoCalculado_ = v.DigitoCalculado;
  documentoLimpo_ = v.Documento;
}

void TVstValidador::ValidarCheque() {
  const std::string& D = documentoLimpo_;
  if (!rtl::IsAllDigits(D)) {
    mensagem_ = "Digite apenas os números do Cheque";
    return;
  }
  TVstCalcDigito& calc = *calcDigito_;
  // The calculator outlives each check, so without this reset a cheque checked after a PIS would
  // still use the PIS formula.
  calc.RestaurarPadrao();
  calc.Texto = D.substr(0, D.size() - 1);
  calc.Calcular();
  digitoCalculado_ = DigitoTexto(calc.Digito);
  if (D.substr(D.size() - 1) != digitoCalculado_) {
    mensagem_ = "Número de Cheque inválido.";
    if (ExibeDigitoCorreto) mensagem_ += ".. Dígito correto: " + digitoCalculado_;
  }
}

void TVstValidador::ValidarPIS() {
  if (AjustarTamanho) AjustarD(11);
  const std::string& D = documentoLimpo_;
  if (D.size() != 11 || !rtl::IsAllDigits(D)) {
    mensagem_ = "PIS deve ter 11 dígitos. (Apenas números)";
    return;
  }
  TVstCalcDigito& calc = *calcDigito_;
  calc.RestaurarPadrao();
  // Must follow RestaurarPadrao, since the reset comes before each check's own settings. The first
  // ten digits are the body and the eleventh is the check digit.
  calc.Formula = fdModulo11Pis;
  calc.Texto = D.substr(0, 10);
  calc.Calcular();
  digitoCalculado_ = DigitoTexto(calc.Digito);
  if (D.substr(10) != digitoCalculado_) {
    mensagem_ = "PIS inválido.";
    if (ExibeDigitoCorreto) mensagem_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

void TVstValidador::ValidarCEP() {
  if (AjustarTamanho) AjustarD(8);
  const std::string& D = documentoLimpo_;
  if (D.size() != 8 || !rtl::IsAllDigits(D)) {
    mensagem_ = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  // The trimmed UF is stored back in the public field, so a Complemento of blanks counts as not
  // given and any range is accepted.
  Complemento = rtl::Trim(Complemento);
  if (!Complemento.empty()) {
    // A bad UF ends the check with the UF message, so the caller is not told that the CEP itself
    // is wrong.
    ValidarUF(Complemento);
    if (!mensagem_.empty()) return;
  }
  for (const TRangeCEP& f : kFaixasCEP) {
    // D is a std::string, so these compare contents and not pointers. With "DF", 73100000 fails
    // the first DF row on its range and passes on the second; with "SP" it matches no row and gets
    // the message naming SP.
    if (f.Inicio <= D && D <= f.Fim && (Complemento.empty() || Complemento == f.UF)) return;
  }
  mensagem_ = Complemento.empty() ? "CEP inválido !" : "CEP inválido para " + Complemento + " !";
}

// The Luhn rule: from the digit next to the check digit leftwards, weights
// 2, 1, 2, …; each product adds its digit sum.
void TVstValidador::ValidarCartao() {
  const std::string& D = documentoLimpo_;
  if (!rtl::IsAllDigits(D)) {
    mensagem_ = "Cartão deve ter apenas Números";
    return;
  }
  int soma = 0;
  int peso = 2;
  // The decrement in the condition makes the first index D.size() - 2, skipping the check digit,
  // and ends the unsigned loop after index 0. For 182, the 8 doubles to 16 and adds 7, the 1 adds
  // 1, and the sum 8 gives check digit 2.
  for (size_t i = D.size() - 1; i-- > 0;) {
    const int p = Digito(D[i]) * peso;
    soma += p / 10 + p % 10;
    peso = peso == 2 ? 1 : 2;
  }
  // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
  digitoCalculado_ = DigitoTexto((10 - soma % 10) % 10);
  if (D.substr(D.size() - 1) != digitoCalculado_) {
    mensagem_ = "Numero do Cartão Inválido.";
    if (ExibeDigitoCorreto) mensagem_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

void TVstValidador::ValidarSuframa() {
  const std::string& D = documentoLimpo_;
  // Nine is a minimum, not an exact size: the ninth digit is checked against the first eight, and
  // digits after it have to be digits but play no part in the sum. AjustarTamanho has no effect
  // here.
  if (D.size() < 9 || !rtl::IsAllDigits(D)) {
    mensagem_ = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
    return;
  }
  TVstCalcDigito& calc = *calcDigito_;
  calc.RestaurarPadrao();
  calc.Texto = D.substr(0, 8);
  calc.Calcular();
  digitoCalculado_ = DigitoTexto(calc.Digito);
  if (D.substr(8, 1) != digitoCalculado_) {
    mensagem_ = "Número SUFRAMA inválido.";
    if (ExibeDigitoCorreto) mensagem_ += " Dígito calculado: " + digitoCalculado_;
  }
}

// Also the first stage of ValidarPrefixoGTIN. AjustarTamanho is not applied, since with four
// accepted lengths there is no single size to fill to.
void TVstValidador::ValidarGTIN() {
  const std::string& D = documentoLimpo_;
  if (!rtl::IsAllDigits(D)) {
    mensagem_ = "Código GTIN inválido, o código GTIN deve conter somente números.";
    return;
  }
  if (D.size() != 8 && D.size() != 12 && D.size() != 13 && D.size() != 14) {
    mensagem_ = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    return;
  }
  digitoCalculado_ = CalcularDigitoGTIN(D.substr(0, D.size() - 1));
  if (D.substr(D.size() - 1) != digitoCalculado_) {
    mensagem_ = "Código GTIN inválido.";
    if (ExibeDigitoCorreto) mensagem_ += " Dígito calculado: " + digitoCalculado_;
  }
}

void TVstValidador::ValidarRenavam() {
  if (AjustarTamanho) AjustarD(11);
  const std::string& D = documentoLimpo_;
  if (D.size() != 11 || !rtl::IsAllDigits(D)) {
    mensagem_ = "RENAVAM deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // Weights are written as digit characters and read with Digito, one for each of the ten body
  // digits from the left.
  static constexpr std::string_view kPesos = "3298765432";
  int soma = 0;
  for (size_t i = 0; i < kPesos.size(); ++i) soma += Digito(D[i]) * Digito(kPesos[i]);
  // A remainder of 10 does not fit one digit and becomes 0: a sum of 12 gives 120 % 11 = 10, so 0.
  // For 00000000019 the only non-zero body digit is 1 with weight 2, and 20 % 11 = 9 matches the
  // last digit.
  int dv = soma * 10 % 11;
  if (dv == 10) dv = 0;
  digitoCalculado_ = DigitoTexto(dv);
  if (D.substr(10) != digitoCalculado_) {
    mensagem_ = "RENAVAM inválido.";
    if (ExibeDigitoCorreto) mensagem_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

// Reads Documento as supplied: a blank around the address makes it invalid.
void TVstValidador::ValidarEmail() {
  // Length is counted in code points and not bytes, so an accented letter counts once.
  const std::u32string e = rtl::ToU32(documento_);
  if (e.size() < 8) {
    mensagem_ = "e-mail não pode conter menos do que 8 caracteres!";
    return;
  }
  const size_t a = e.find(U'@');
  // The order of the tests matters. The "@" must be known to exist and not to be the last
  // character before e[a + 1] is read, and a == 0 guards e[a - 1]. The later search for "." starts
  // after the "@", so "ana.b@site" fails although it holds a dot.
  const bool ok = a != std::u32string::npos && e.find(U'@', a + 1) == std::u32string::npos &&
                  e.find(U'.') != std::u32string::npos && e.find(U"..") == std::u32string::npos &&
                  e.front() != U'.' && e.front() != U'@' && e.back() != U'.' && e.back() != U'@' &&
                  e[a + 1] != U'.' && (a == 0 || e[a - 1] != U'.') &&
                  e.find(U'.', a + 1) != std::u32string::npos &&
                  e.find_first_of(kProibidosEmail) == std::u32string::npos;
  if (!ok) mensagem_ = "e-mail inválido!";
}

// Neither AjustarTamanho nor ExibeDigitoCorreto has an effect here, and DigitoCalculado stays
// empty after this check.
void TVstValidador::ValidarCNH() {
  const std::string& D = documentoLimpo_;
  if (D.size() != 11 || !rtl::IsAllDigits(D)) {
    mensagem_ = "C.N.H. deve ter 11 dígitos. (Apenas números)";
    return;
  }
  if (TodosIguais(D)) {
    mensagem_ = "C.N.H. não deve conter números repetidos !";
    return;
  }
  int s1 = 0;
  int s2 = 0;
  // One pass builds both sums over the nine body digits: s1 with weights 9 down to 1, s2 with
  // weights 1 up to 9.
  for (int i = 1; i <= 9; ++i) {
    s1 += Digito(D[static_cast<size_t>(i - 1)]) * (10 - i);
    s2 += Digito(D[static_cast<size_t>(i - 1)]) * i;
  }
  const int r1 = s1 % 11;
  // When the first remainder is 10, the first digit becomes 0 and the second loses 2. For
  // 00000005005, s1 = 5 * 2 = 10 gives a first digit of 0; s2 = 5 * 8 = 40 leaves 7, and 7 - 2 = 5
  // matches the last digit.
  const int k = r1 == 10 ? -2 : 0;
  const int dv1 = r1 > 9 ? 0 : r1;
  int dv2 = s2 % 11 + k;
  // The wrap has to come before the test for more than 9: a second remainder of 1 becomes -1, then
  // 10, then 0, while 0 becomes -2 and then 9.
  if (dv2 < 0) dv2 += 11;
  if (dv2 > 9) dv2 = 0;
  if (Digito(D[9]) != dv1 || Digito(D[10]) != dv2) mensagem_ = "C.N.H. Inválida !!";
}

void TVstValidador::ValidarPrefixoGTIN() {
  // Passing this first guarantees digits only and an accepted length, so the substr and std::stoi
  // calls below cannot fail.
  ValidarGTIN();
  if (!mensagem_.empty()) return;
  // Fills a local copy, so DocumentoLimpo keeps the length supplied. Six leading zeros mark an
  // eight-digit code, whose prefix starts at index 6: 78912342 gives 789. Otherwise index 0 is
  // skipped: 7891234567895 becomes 07891234567895 and also gives 789.
  const std::string g = rtl::FillLeftToWidth(documentoLimpo_, 14, '0');
  const std::string prefixo = g.compare(0, 6, "000000") == 0 ? g.substr(6, 3) : g.substr(1, 3);
  const int p = std::stoi(prefixo);
  // Has to come before the scan, because the first table row starts at 0 and would accept prefix
  // 000.
  if (p == 0) {
    mensagem_ = "Prefixo do código GTIN inválido!";
    return;
  }
  for (const TRangePrefixGTIN& r : kPrefixosGTIN)
    if (r.Inicio <= p && p <= r.Fim) return;
  // Shows the text as supplied rather than the cleaned one, and prints the prefix as a number,
  // without leading zeros.
  mensagem_ = rtl::Format("Prefixo \"%d\" do GTIN \"%s\" informado inválido", {p, documento_});
}

// Failures come back as text, but a TipoDocto outside the enum still raises rtl::Exception from
// Validar unless Documento is empty, which gives the empty-field message first. An empty Documento
// equals the initial state, so SetDocumento does nothing and Validar supplies the message.
std::string ValidarDocumento(TVstValTipoDocto TipoDocto, std::string_view Documento, std::string_view Complemento) {
  TVstValidador v;
  v.RaiseExcept = false;
  v.PermiteVazio = false;
  v.TipoDocto = TipoDocto;
  v.SetDocumento(Documento);
  v.Complemento = std::string(Complemento);
  return v.Validar() ? std::string() : v.Mensagem();
}

std::string ValidarIEMsg(std::string_view IE, std::string_view UF) { return ValidarDocumento(docInscEst, IE, UF); }

// Passes no Complemento because the GTIN check does not read it.
std::string ValidarGTINMsg(std::string_view GTIN) { return ValidarDocumento(docGTIN, GTIN); }

bool ValidarIE(std::string_view IE, std::string_view UF) { return ValidarIEMsg(IE, UF).empty(); }

}  // namespace foundation
