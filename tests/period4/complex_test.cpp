// Complex: arithmetic, the error handler and its cases, ordering, printing, per-thread deferral.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "period4/complex.h"

namespace {

// A plain int is enough although one test raises it from a worker thread: that test joins the
// worker before it reads the count.
int handler_calls = 0;
void CountingHandler() {
  ++handler_calls;
}

// Installs a handler that counts its calls and returns; the default comes back afterwards.
class ReturningHandler : public ::testing::Test {
 protected:
  // The count goes back to zero before the handler is installed, so calls left over from an
  // earlier test are not counted.
  void SetUp() override {
    handler_calls = 0;
    Complex::SetErrorHandler(CountingHandler);
  }
  // Runs even after a failed assertion. Without it, later tests in the same process would keep the
  // counting handler, and the tests of the default handler depend on it being in force.
  void TearDown() override { Complex::SetErrorHandler(nullptr); }
};

// Compares with ==, without a tolerance. -0 therefore passes as 0, while NaN fails even against
// NaN.
void ExpectParts(const Complex& z, long double re, long double im) {
  EXPECT_EQ(real(z), re);
  EXPECT_EQ(imag(z), im);
}

// Runs `body` with standard output sent to a file, and returns what it wrote.
std::string CaptureStdout(const std::function<void()>& body) {
  const std::string path = ::testing::TempDir() + "complex_print.txt";
  // Text already buffered has to leave for the real output now, or it would be flushed into the
  // file and returned as if `body` had written it.
  fflush(stdout);
  // The duplicate keeps the original output open while descriptor 1 points at the file; it is what
  // restores descriptor 1 after `body`.
  const int saved = dup(1);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 1);
  close(fd);
  body();
  // Must come before descriptor 1 is restored. What `body` printed may still sit in the stdio
  // buffer, and a later flush would send it to the real output and leave the file short.
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ErrorCase {
  const char* name;
  std::function<Complex()> op;
  long double re, im;  // the value once a returning handler is back
  int calls;           // how often the handler runs
};

TEST_F(ReturningHandler, ErrorCasesCallTheHandlerAndGiveTheirValue) {
  // The quotient (1,2)/(3,4) is (1+2i)(3-4i)/25 = (11+2i)/25. A zero exponent gives 1 even for a
  // zero base, without an error, while a zero base with another exponent calls the handler. sqrt
  // and sqrtj differ at zero: only sqrt reports it. The sqrtj rows can be checked by squaring, as
  // in (1-2i)^2 = -3-4i, and (-4,-0) must land on +2i just as (-4,0) does.
  const ErrorCase cases[] = {
      {"(1,2)/(0,0)", [] { return Complex(1, 2) / Complex(0, 0); }, 0, 0, 1},
      {"(1,2)/(-0,-0)", [] { return Complex(1, 2) / Complex(-0.0L, -0.0L); }, 0, 0, 1},
      {"(1,2)/(3,4)", [] { return Complex(1, 2) / Complex(3, 4); }, 11.0L / 25, 2.0L / 25, 0},
      {"log(0,0)", [] { return log(Complex(0, 0)); }, 0, 0, 1},
      {"log(-1,0)", [] { return log(Complex(-1, 0)); }, 0, 3.141592653589793238462643383279503L, 0},
      {"pow((0,0),(0,0))", [] { return pow(Complex(0, 0), Complex(0, 0)); }, 1, 0, 0},
      {"pow((5,3),(0,0))", [] { return pow(Complex(5, 3), Complex(0, 0)); }, 1, 0, 0},
      {"pow((0,0),(2,0))", [] { return pow(Complex(0, 0), Complex(2, 0)); }, 0, 0, 1},
      {"pow((0,0),(0,1))", [] { return pow(Complex(0, 0), Complex(0, 1)); }, 0, 0, 1},
      {"sqrt(0,0)", [] { return sqrt(Complex(0, 0)); }, 0, 0, 1},
      {"sqrtj(0,0)", [] { return sqrtj(Complex(0, 0)); }, 0, 0, 0},
      {"sqrtj(-4,0)", [] { return sqrtj(Complex(-4, 0)); }, 0, 2, 0},
      {"sqrtj(-4,-0)", [] { return sqrtj(Complex(-4, -0.0L)); }, 0, 2, 0},
      {"sqrtj(0,-2)", [] { return sqrtj(Complex(0, -2)); }, 1, -1, 0},
      {"sqrtj(3,4)", [] { return sqrtj(Complex(3, 4)); }, 2, 1, 0},
      {"sqrtj(-3,-4)", [] { return sqrtj(Complex(-3, -4)); }, 1, -2, 0},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp resets the count once per test, not once per row, so each row needs its own reset.
    handler_calls = 0;
    ExpectParts(c.op(), c.re, c.im);
    EXPECT_EQ(handler_calls, c.calls);
  }
}

TEST_F(ReturningHandler, DivideAssignByZeroLeavesTheObject) {
  Complex z(1.5L, -2.5L);
  // The installed handler returns, so the operator carries on after the error and must still yield
  // a value: the unchanged 1.5-2.5i.
  const Complex result = (z /= Complex(0, 0));
  EXPECT_EQ(handler_calls, 1);
  ExpectParts(z, 1.5L, -2.5L);
  ExpectParts(result, 1.5L, -2.5L);
}

// Guards against an operator that stores one part before it has finished reading the operand.
// Squaring (3,4) gives (-7,24); if -7 were stored first, the imaginary part would come out as -7*4
// + 4*(-7) = -56.
TEST(ComplexCompound, OperandMayBeTheObjectItself) {
  const Complex values[] = {Complex(3, 4), Complex(-1.25L, 0.5L), Complex(1e-300L, -7),
                            Complex(0, 1)};
  for (const Complex& v : values) {
    SCOPED_TRACE(testing::Message() << real(v) << "," << imag(v));
    Complex sq = v;
    const Complex returned = (sq *= sq);
    // Computed from the untouched `v`, so no assignment can disturb the reference value.
    const Complex expected = v * v;
    ExpectParts(sq, real(expected), imag(expected));
    ExpectParts(returned, real(expected), imag(expected));

    Complex one = v;
    one /= one;
    ExpectParts(one, 1, 0);

    Complex sum = v;
    sum += sum;
    ExpectParts(sum, 2 * real(v), 2 * imag(v));
    Complex zero = v;
    zero -= zero;
    ExpectParts(zero, 0, 0);
  }
}

TEST(ComplexCompound, ReturnsACopyOfTheUpdatedObject) {
  Complex z(1, 2);
  Complex copy = (z *= Complex(0, 1));  // (1,2)*i = (-2,1)
  ExpectParts(copy, -2, 1);
  copy += Complex(10, 10);
  ExpectParts(z, -2, 1);
  // Undoes the multiplication: (-2+i)/i = 1+2i, the starting value.
  copy = (z /= Complex(0, 1));
  ExpectParts(copy, 1, 2);
  ExpectParts(z, 1, 2);
}

// The functions against std::complex, away from branch cuts and zeros.
TEST(ComplexFunctions, AgreeWithStdComplex) {
  using Std = std::complex<long double>;
  // The pointer type of `ours` picks the Complex overload when a bare name such as exp is put in
  // the table. The std functions are wrapped in lambdas without captures, which convert to plain
  // pointers.
  struct Fn {
    const char* name;
    Complex (*ours)(const Complex&);
    Std (*theirs)(const Std&);
  };
  const Fn fns[] = {
      {"exp", exp, [](const Std& z) { return std::exp(z); }},
      {"log", log, [](const Std& z) { return std::log(z); }},
      {"sqrt", sqrt, [](const Std& z) { return std::sqrt(z); }},
      {"sqrtj", sqrtj, [](const Std& z) { return std::sqrt(z); }},
      {"cos", cos, [](const Std& z) { return std::cos(z); }},
      {"sin", sin, [](const Std& z) { return std::sin(z); }},
      {"tan", tan, [](const Std& z) { return std::tan(z); }},
      {"cosh", cosh, [](const Std& z) { return std::cosh(z); }},
      {"sinh", sinh, [](const Std& z) { return std::sinh(z); }},
      {"tanh", tanh, [](const Std& z) { return std::tanh(z); }},
      {"conj", conj, [](const Std& z) { return std::conj(z); }},
  };
  // The imaginary parts are all nonzero, which keeps the points off the cut that log and sqrt have
  // along the negative real axis.
  const Std points[] = {{0.5L, 0.25L}, {-1.5L, 2}, {2, -0.75L}, {-0.3L, -1.2L}};
  for (const Fn& f : fns) {
    for (const Std& p : points) {
      SCOPED_TRACE(testing::Message() << f.name << p);
      const Complex got = f.ours(Complex(p.real(), p.imag()));
      const Std want = f.theirs(p);
      // Absolute for small results and relative for large ones: a result of modulus 3 is allowed
      // 4e-17.
      const long double tol = 1e-17L * (1 + std::abs(want));
      EXPECT_NEAR(real(got), want.real(), tol);
      EXPECT_NEAR(imag(got), want.imag(), tol);
    }
  }
  const Complex p = pow(Complex(-1.5L, 2), Complex(0.5L, -1.25L));
  const Std q = std::pow(Std(-1.5L, 2), Std(0.5L, -1.25L));
  EXPECT_NEAR(real(p), q.real(), 1e-17L);
  EXPECT_NEAR(imag(p), q.imag(), 1e-17L);
  // The angle 3 is below pi, so arg gives it back unchanged; an angle of 4 would return as 4 -
  // 2*pi.
  const Complex z = polar(2, 3);
  EXPECT_NEAR(abs(z), 2, 1e-18L);
  EXPECT_NEAR(arg(z), 3, 1e-18L);
  EXPECT_EQ(norm(Complex(3, 4)), 25);
  EXPECT_EQ(abs(Complex(3, 4)), 5);
  EXPECT_EQ(arg(Complex(-1, 0)), 3.141592653589793238462643383279503L);
  ExpectParts(-Complex(1, -2), -1, 2);
}

TEST(ComplexCompare, OrderingByModulusEqualityByParts) {
  struct Row {
    Complex a, b;
    int lt, le, gt, ge, eq, ne;
  };
  // In the first row both moduli are 5, so <= and >= hold while == does not: two values can be
  // level in the ordering and still be unequal. Conjugates behave the same way. The last row shows
  // that the sign of a zero part does not matter to ==.
  const Row rows[] = {
      {Complex(3, 4), Complex(-5, 0), 0, 1, 0, 1, 0, 1},
      {Complex(1, 0), Complex(0, 2), 1, 1, 0, 0, 0, 1},
      {Complex(0, 2), Complex(1, 0), 0, 0, 1, 1, 0, 1},
      {Complex(1, 2), Complex(1, 2), 0, 1, 0, 1, 1, 0},
      {Complex(1, 2), Complex(1, -2), 0, 1, 0, 1, 0, 1},
      {Complex(-0.0L, 0), Complex(0, -0.0L), 0, 1, 0, 1, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << real(r.a) << "," << imag(r.a) << " vs " << real(r.b) << "," << imag(r.b));
    EXPECT_EQ(r.a < r.b, r.lt);
    EXPECT_EQ(r.a <= r.b, r.le);
    EXPECT_EQ(r.a > r.b, r.gt);
    EXPECT_EQ(r.a >= r.b, r.ge);
    EXPECT_EQ(r.a == r.b, r.eq);
    EXPECT_EQ(r.a != r.b, r.ne);
  }
}

TEST(ComplexPrint, WritesPartsAndCountsCharacters) {
  struct Row {
    Complex z;
    const char* text;
  };
  // The sign of the imaginary part doubles as the separator, and no i is printed. Numbers carry
  // six significant digits, so 1/3 becomes 0.333333, and large ones switch to an exponent.
  const Row rows[] = {
      {Complex(1, 2), "(1+2)"},          {Complex(1, -2), "(1-2)"},
      {Complex(0, 0), "(0+0)"},          {Complex(-1.5L, 0.25L), "(-1.5+0.25)"},
      {Complex(1e20L, -3), "(1e+20-3)"}, {Complex(0.1L, 1.0L / 3), "(0.1+0.333333)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Starts at a value no string length can equal, so the count must really come from Print.
    int count = -1;
    const std::string out = CaptureStdout([&] { count = r.z.Print(); });
    EXPECT_EQ(out, r.text);
    EXPECT_EQ(count, static_cast<int>(out.size()));
  }
}

// The default handler, also after a null handler was installed: message, then status 1.
TEST(ComplexDefaultHandler, PrintsMessageAndEndsWithStatusOne) {
  // In this style the child process starts the test program afresh and runs this test up to the
  // chosen EXPECT_EXIT, so the code ahead of it, including the removal of the file, runs in the
  // child too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::function<void()> errors[] = {
      [] { Complex(1, 2) / Complex(0, 0); },
      [] {
        Complex z(1, 2);
        z /= Complex(0, 0);
      },
      [] { log(Complex(0, 0)); },
      [] { pow(Complex(0, 0), Complex(2, 0)); },
  };
  const std::string path = ::testing::TempDir() + "complex_default_handler.txt";
  for (const auto& error : errors) {
    // Removes the previous case's output, which holds the same message and would let a case that
    // wrote nothing pass.
    std::remove(path.c_str());
    // EXPECT_EXIT matches standard error only, but the message goes to standard output, so the
    // child sends that to a file for the parent to read. Should the handler return, the extra line
    // from puts would spoil the text comparison.
    EXPECT_EXIT(
        {
          Complex::SetErrorHandler(CountingHandler);
          Complex::SetErrorHandler(nullptr);
          fflush(stdout);
          const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          dup2(fd, 1);
          error();
          puts("handler returned");
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\aERROR in complex object: DIVIDE BY ZERO\n\n");
  }
}

// With the default handler in force, a deferring worker thread must neither print nor end the
// program; the error waits in that thread's flag.
TEST(ComplexDeferral, WorkerRecordsErrorInsteadOfCallingTheHandler) {
  // Starts away from (0,0), so the final check proves that the failed division delivered its zero
  // value.
  Complex quotient(7, 7);
  // `clean` and `first` start at the values that fail, so a worker that never got to them cannot
  // pass the test.
  bool first = false, second = false, clean = true;
  std::thread worker([&] {
    complex_errors::defer_on_this_thread(true);
    clean = complex_errors::take_deferred();
    quotient = Complex(1, 2) / Complex(0, 0);
    // Taking the flag also clears it, which is why the second take must give false although no
    // further work was done.
    first = complex_errors::take_deferred();
    second = complex_errors::take_deferred();
  });
  worker.join();
  EXPECT_FALSE(clean);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  ExpectParts(quotient, 0, 0);
}

TEST_F(ReturningHandler, DeferralBelongsToOneThread) {
  std::thread worker([] {
    complex_errors::defer_on_this_thread(true);
    // Leaves handler_calls at 0, because the error goes into the worker's flag. The division
    // further down makes it 1, and the one on the main thread makes it 2: the handler is shared by
    // the threads, the deferral is not.
    log(Complex(0, 0));
    complex_errors::defer_on_this_thread(false);  // the flag survives switching off
    EXPECT_TRUE(complex_errors::take_deferred());
    Complex z(1, 1);
    z /= Complex(0, 0);  // no longer deferred: the handler runs
    EXPECT_FALSE(complex_errors::take_deferred());
  });
  worker.join();
  EXPECT_EQ(handler_calls, 1);
  Complex(1, 2) / Complex(0, 0);  // this thread never deferred
  EXPECT_EQ(handler_calls, 2);
  EXPECT_FALSE(complex_errors::take_deferred());
}

}  // namespace
