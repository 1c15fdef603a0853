#include "printing/reportscript.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "printing/extenso.h"

namespace printing {

QString tavornelExtensoText(double amount) {
    return QString::fromStdString(TavornelExtenso(amount));
}

namespace {

class ScriptFunctions : public QObject {
    Q_OBJECT
  public:
    Q_INVOKABLE QString TavornelExtenso(double aValor) const { return tavornelExtensoText(aValor); }
};

// Interrupts the engine when a script outlives the time limit.
class Watchdog {
  public:
    Watchdog(QJSEngine& engine, int ms)
        : thread_([this, &engine, ms] {
              std::unique_lock lock(mutex_);
              if (!done_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; }))
                  engine.setInterrupted(true);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

ReportScript::ReportScript()
    : engine_(std::make_unique<QJSEngine>()), functions_(std::make_unique<ScriptFunctions>()) {
    // Only the method is exposed, not the object carrying it; the object stays ours.
    QJSEngine::setObjectOwnership(functions_.get(), QJSEngine::CppOwnership);
    QJSValue carrier = engine_->newQObject(functions_.get());
    engine_->globalObject().setProperty(QStringLiteral("TavornelExtenso"),
                                        carrier.property(QStringLiteral("TavornelExtenso")));
}

ReportScript::~ReportScript() {
    engine_.reset();  // before the functions object the engine refers to
}

void ReportScript::setObjectValue(const QString& name, const QVariant& value) {
    QJSValue obj = engine_->globalObject().property(name);
    if (!obj.isObject()) {
        obj = engine_->newObject();
        engine_->globalObject().setProperty(name, obj);
    }
    obj.setProperty(QStringLiteral("Value"), engine_->toScriptValue(value));
}

QJSValue ReportScript::evaluate(const QString& code) {
    QJSValue result;
    {
        Watchdog dog(*engine_, timeLimitMs_);
        result = engine_->evaluate(code);
    }
    engine_->setInterrupted(false);
    if (engine_->hasError()) return engine_->catchError();
    return result;
}

QString ReportScript::runVariable(const QString& script, const QVariant& initial) {
    // A script that failed only after running out of time would do so again, record after
    // record: it gives its error at once for the rest of the report.
    if (auto it = timedOut_.find(script); it != timedOut_.end()) return it->second;
    QElapsedTimer clock;
    clock.start();
    auto failed = [&](const QString& error) {
        if (clock.elapsed() >= timeLimitMs_) timedOut_[script] = error;
        return error;
    };
    QJSValue fn = evaluate(QStringLiteral("(function (Value) {\n") + script +
                           QStringLiteral("\n;return Value; })"));
    if (fn.isError() || !fn.isCallable()) return failed(fn.toString());
    QJSValue result;
    {
        Watchdog dog(*engine_, timeLimitMs_);
        result = fn.call({engine_->toScriptValue(initial)});
    }
    engine_->setInterrupted(false);
    if (engine_->hasError()) return failed(engine_->catchError().toString());
    if (result.isError()) return failed(result.toString());
    if (result.isUndefined() || result.isNull()) return {};
    return result.toString();
}

}  // namespace printing

#include "reportscript.moc"
