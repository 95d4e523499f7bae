/*
 * Turns the value held in a TValorCampo's variant into whichever type a caller asks for, switching
 * on the kind stored. The Try forms of the integer and float readings report failure by returning
 * false, and AsInt64, AsInteger and AsFloat build on them and raise through one shared error
 * helper. Text is the only kind that has to be parsed, and number parsing goes through the same
 * trimmed reading with "." and then ",". An empty value reads as zero, false or an empty string
 * and raises no error.
 */
#include "foundation/valor_campo.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "rtl/exception.h"
#include "rtl/text.h"

namespace foundation {

namespace {

// Blank text counts as 0 and as success, so a caller for which blank is an error has to test for
// it first, as AsBoolean does.
bool TextoParaReal(std::string_view texto, double& out) {
  const std::string t = rtl::Trim(texto);
  if (t.empty()) {
    out = 0;
    return true;
  }
  return rtl::TryStrToFloat(t, out, '.') || rtl::TryStrToFloat(t, out, ',');
}

bool RealParaInt64(double v, int64_t& out) {
  // NaN and infinities must be refused before the cast, because converting them to int64_t is
  // undefined behaviour.
  if (!std::isfinite(v)) return false;
  // In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0) return false;
  out = static_cast<int64_t>(r);
  return true;
}

// Never returns, and callers rely on that: AsCurrency would otherwise fall through to its numeric
// path after a failed parse.
[[noreturn]] void ErroConversao(const std::string& texto, const char* tipo) {
  throw rtl::EConvertError("'" + texto + "' não é " + tipo);
}

}  // namespace

std::string TValorCampo::AsString() const {
  // tipo() is the variant's index cast to Tipo, so each std::get matches its case only while the
  // enum and the variant's alternatives stay in the same order.
  switch (tipo()) {
    case Tipo::Vazio: return {};
    case Tipo::Texto: return std::get<std::string>(v_);
    case Tipo::Inteiro: return rtl::IntToStr(std::get<int64_t>(v_));
    case Tipo::Real: return rtl::FloatToStr(std::get<double>(v_));
    case Tipo::Moeda: return rtl::FloatToStr(std::get<rtl::Currency>(v_).ToDouble());
    case Tipo::Logico: return std::get<bool>(v_) ? "True" : "False";
  }
  return {};
}

bool TValorCampo::TryAsInt64(int64_t& out) const {
  switch (tipo()) {
    case Tipo::Vazio: out = 0; return true;
    case Tipo::Inteiro: out = std::get<int64_t>(v_); return true;
    case Tipo::Logico: out = std::get<bool>(v_) ? 1 : 0; return true;
    case Tipo::Real: return RealParaInt64(std::get<double>(v_), out);
    case Tipo::Moeda: {
      const int64_t raw = std::get<rtl::Currency>(v_).Raw();
      // Division truncates toward zero and the remainder takes the sign of raw, hence the abs
      // below. The step direction comes from raw and not q, since q is 0 for an amount such as
      // -0.7, which must become -1.
      int64_t q = raw / rtl::Currency::kScale;
      const int64_t r = raw % rtl::Currency::kScale;
      // Nearest, ties to even.
      if (2 * std::abs(r) > rtl::Currency::kScale ||
          (2 * std::abs(r) == rtl::Currency::kScale && (q % 2 != 0)))
        q += raw < 0 ? -1 : 1;
      out = q;
      return true;
    }
    case Tipo::Texto: {
      const std::string t = rtl::Trim(std::get<std::string>(v_));
      if (t.empty()) {
        out = 0;
        return true;
      }
      // The exact integer reading comes first so that long numbers keep all their digits:
      // 9007199254740993 would become 9007199254740992 through a double. Only text such as "2,5"
      // takes the floating-point route, giving 2.
      if (rtl::TryStrToInt64(t, out)) return true;
      double d = 0;
      return TextoParaReal(t, d) && RealParaInt64(d, out);
    }
  }
  return false;
}

int64_t TValorCampo::AsInt64() const {
  int64_t v = 0;
  if (!TryAsInt64(v)) ErroConversao(AsString(), "um número inteiro válido");
  return v;
}

int TValorCampo::AsInteger() const {
  const int64_t v = AsInt64();
  // The range is tested on the 64-bit value before narrowing: 3000000000 passes AsInt64 but raises
  // here.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    ErroConversao(AsString(), "um número inteiro válido");
  return static_cast<int>(v);
}

bool TValorCampo::TryAsFloat(double& out) const {
  switch (tipo()) {
    case Tipo::Vazio: out = 0; return true;
    case Tipo::Inteiro: out = static_cast<double>(std::get<int64_t>(v_)); return true;
    case Tipo::Logico: out = std::get<bool>(v_) ? 1 : 0; return true;
    case Tipo::Real: out = std::get<double>(v_); return true;
    case Tipo::Moeda: out = std::get<rtl::Currency>(v_).ToDouble(); return true;
    case Tipo::Texto: return TextoParaReal(std::get<std::string>(v_), out);
  }
  return false;
}

double TValorCampo::AsFloat() const {
  double v = 0;
  if (!TryAsFloat(v)) ErroConversao(AsString(), "um número válido");
  return v;
}

rtl::Currency TValorCampo::AsCurrency() const {
  // Money is returned as held and text is parsed by Currency itself; the other kinds pass through
  // AsFloat, so an empty value gives 0 and true gives 1.
  if (tipo() == Tipo::Moeda) return std::get<rtl::Currency>(v_);
  if (tipo() == Tipo::Texto) {
    const std::string t = rtl::Trim(std::get<std::string>(v_));
    if (t.empty()) return rtl::Currency();
    rtl::Currency c;
    if (rtl::Currency::TryParse(t, c, '.') || rtl::Currency::TryParse(t, c, ',')) return c;
    ErroConversao(t, "um valor monetário válido");
  }
  return rtl::Currency(AsFloat());
}

// Text goes to the date parser even when blank, without the blank-is-zero rule of the numeric
// readings.
rtl::TDateTime TValorCampo::AsDateTime() const {
  if (tipo() == Tipo::Texto) {
    const std::string t = rtl::Trim(std::get<std::string>(v_));
    return rtl::StrToDateTime(t);
  }
  return AsFloat();
}

bool TValorCampo::AsBoolean() const {
  switch (tipo()) {
    case Tipo::Vazio: return false;
    case Tipo::Logico: return std::get<bool>(v_);
    case Tipo::Inteiro: return std::get<int64_t>(v_) != 0;
    case Tipo::Real: return std::get<double>(v_) != 0;
    case Tipo::Moeda: return !std::get<rtl::Currency>(v_).IsZero();
    case Tipo::Texto: {
      const std::string t = rtl::Trim(std::get<std::string>(v_));
      if (rtl::SameText(t, "true")) return true;
      if (rtl::SameText(t, "false")) return false;
      double d = 0;
      // The emptiness test keeps blank text from being read as 0 and so as false; it raises
      // instead, while a value of kind Vazio is simply false.
      if (!t.empty() && TextoParaReal(t, d)) return d != 0;
      ErroConversao(t, "um valor lógico válido");
    }
  }
  return false;
}

}  // namespace foundation
