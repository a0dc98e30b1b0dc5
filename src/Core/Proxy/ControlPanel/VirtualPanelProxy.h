#pragma once

// The virtual panel's proxy, "m_VPanel": the pendant's operator controls (key switch,
// enabling switch, emergency stop, jog keys, program start, step and stop, unit key, wheel)
// turned into controller calls, and the controller's enabling, emergency-stop, run-mode and
// debug-mode changes relayed to QML.
//
// The jog keys and the start and step keys are hold-to-run, pressed and released through
// the program's line of hold-to-run commands (HoldToRunLine): no press, release or stop
// waits for the controller on the panel's thread.  A press fixes the command it sent; its
// release sends the stop of exactly that command, whatever changed meanwhile, also when the
// controller answered the press with false (it may have moved all the same).  A refused stop
// is reported and sent again until taken; not taken a second after the release (refused,
// slow or hanging), the enabling is asked off and the operator is told in an alarm box to
// press the emergency stop; is the enabling's end not taken either, the emergency stop is
// requested, the box then says it holds, and while a stop is still overdue the emergency
// key releases it only after a confirmation.  Held keys are released when the application loses focus, when the link to
// the controller is lost, when the program ends (before the link is closed) and when the
// proxy goes; stops that could not reach the controller go out when the link returns.
//
// The enabling key and the emergency stop never wait for the controller in their press:
// the request goes to a thread of their own and the latest wish is kept (LatestWish).

#include <GProxyBase.h>
#include <PoolRun.h>

#include <TarvixBusiness/Types.h>

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class HoldToRunLine;
class LatestWish;
class QQuickWindow;
template <typename T>
class QFutureWatcher;

namespace TarvixBusiness {
class IConnection;
class IControlAuthority;
class IControlService;
class IController;
class IDebuger;
class IJogService;
class IMechUnitService;
class IMonitor;
class IParseService;
class IProject;
}

class VirtualPanelProxy : public GProxyBase
{
    Q_OBJECT

public:
    explicit VirtualPanelProxy(QObject *parent = nullptr);
    ~VirtualPanelProxy() override;

    Q_INVOKABLE bool setEnable(bool enable);
    Q_INVOKABLE bool getEnable();
    Q_INVOKABLE bool setEmergency(bool state);
    Q_INVOKABLE bool getEmergency();
    // The emergency-stop key: toggles the operator's last wish while a request is under way
    // (the controller's state is old then), else the controller's state.  The emergency stop
    // the pendant engaged as the last safe step is not released by it while a stop is still
    // overdue: sigEmergencyReleaseToConfirm asks first, and nothing is sent (false).
    Q_INVOKABLE bool toggleEmergency();
    // The operator confirmed that the emergency stop is to be released.
    Q_INVOKABLE bool releaseEmergencyConfirmed();
    // The mode keys: manual low speed is set on a worker and returns at once (true once on
    // its way); the other two, confirmed by the operator first, wait for the controller.
    Q_INVOKABLE bool setModeToManualLow();
    Q_INVOKABLE bool setModeToManualHigh();
    Q_INVOKABLE bool setModeToAuto();
    Q_INVOKABLE int getDeviceMode();
    Q_INVOKABLE int controllerParseProject(bool isPrint);

    Q_INVOKABLE bool moveXPostive(bool isDown);
    Q_INVOKABLE bool moveXReverse(bool isDown);
    Q_INVOKABLE bool moveYPostive(bool isDown);
    Q_INVOKABLE bool moveYReverse(bool isDown);
    Q_INVOKABLE bool moveZPostive(bool isDown);
    Q_INVOKABLE bool moveZReverse(bool isDown);
    Q_INVOKABLE bool moveAPostive(bool isDown);
    Q_INVOKABLE bool moveAReverse(bool isDown);
    Q_INVOKABLE bool moveBPostive(bool isDown);
    Q_INVOKABLE bool moveBReverse(bool isDown);
    Q_INVOKABLE bool moveCPostive(bool isDown);
    Q_INVOKABLE bool moveCReverse(bool isDown);

    // The start and step presses return at once: 0 when the press is on the line, -99
    // (start) or -1 (step) when it was refused at once.  The controller's answer comes with
    // sigStartAnswered.
    Q_INVOKABLE int startRun();
    Q_INVOKABLE int nextStep();
    // The stop key: queued on the line of hold-to-run commands and sent again until taken;
    // 0 once queued.
    Q_INVOKABLE int stopRun();
    Q_INVOKABLE int setTrajectoryRecoveryCmd(bool isExtuce);
    Q_INVOKABLE int getCurStartReleaseMode();
    Q_INVOKABLE void showRunningNeedInEditorView();
    Q_INVOKABLE int getKswMode();
    Q_INVOKABLE bool isInStartOrBack();

    // The release of the start (forward false) or step (forward true) key: stops, in
    // hold-to-run mode, the run that this key's press started, and nothing else.
    // Returns at once (0); the stop follows the press on the line.  `forward` is kept for
    // QML: the press knows which key it was.
    Q_INVOKABLE int releaseStartKey(bool forward);
    // Whether a start or step press started a run that its release has still to end.
    bool isStartHeld() const;
    // Ends every held jog key and, in hold-to-run mode, the run a held start key began.
    Q_INVOKABLE void releaseHeldControls();

    // Jog keys held now.
    int heldJogCount() const;
    // Stops of ended presses that the controller has still to take.
    int pendingStopCount() const;
    // An enabling or emergency-stop request still under way or to be sent again.
    bool safetyRequestPending() const;
    // An emergency-stop request still under way or to be sent again.
    bool emergencyRequestPending() const;
    // The end of the program, before the link closes: every held press and the enabling are
    // released and their stops waited for up to `ms`; what the controller did not take is
    // written to the log.
    void releaseForExit(int ms);

public slots:
    // The hardware keys ask the controller nothing on the panel's thread: the key switch's
    // state check and mode, and the unit key's switch, run on a worker, one key at a time in
    // the order they came, and are acted on when the answer is back.
    void onKswChangeMode(int mode);
    // The unit key: 0 once on its way (its refusals are told when they come back), -1
    // refused at once (no link, a switch still under way).
    int switchActiveMechUnit();
    // A unit switch asked for and not answered yet: a press now is refused.
    bool unitSwitchUnderWay() const { return m_unitSwitching; }
    void onCompleteCalibrateSignal();
    void onWheelEvent(int delta);

signals:
    void sigEnableChanged(bool enable);
    void sigEmergencyChanged(bool state);
    void sigModeToManualLow(bool isHandheldTP);
    void sigModeToManualHigh(bool isHandheldTP);
    void sigModeToAuto(bool isHandheldTP);
    void sigDebugModeChanged(int mode);
    void sigKeySwitchAndDeviceModeDiff();
    void sigKeySwitchAndDeviceModeSame();
    void sigCloseChangeModePopup();
    // The controller did not take a stop (or the enabling's release, the emergency stop) for
    // a second: the enabling was ended and the operator must press the emergency stop;
    // `engaged`: the pendant's own emergency stop holds, and the text says what to check.
    void sigHoldToRunAlarm(const QString &title, const QString &text, bool engaged);
    // A tap of the emergency key would release the emergency stop the pendant engaged while a
    // stop is still overdue: `text` says so, and only a confirmation releases it.
    void sigEmergencyReleaseToConfirm(const QString &text);
    // The controller answered a start (forward false) or step press: -99 (start) or the
    // step's answer when refused, else the trajectory-recovery case (1 to 3 ask the operator).
    void sigStartAnswered(bool forward, int result);

private:
    enum JogKey { KeyX, KeyY, KeyZ, KeyA, KeyB, KeyC };

    // The interface pointers as the calls on the line's worker take them: by value, since a
    // stop may go out after the proxy has gone.
    struct Services {
        TarvixBusiness::IConnection *connection;
        TarvixBusiness::IMonitor *monitor;
        TarvixBusiness::IControlService *control;
        TarvixBusiness::IJogService *jog;
        TarvixBusiness::IDebuger *debugger;
        TarvixBusiness::IControlAuthority *authority;
    };
    Services services() const { return {m_connection, m_monitor, m_control, m_jog, m_debugger, m_authority}; }

    // The constructor's wiring, one purpose each.
    void takeServices();
    void relayControllerState();
    void followLine();
    void makeSafetyWishes();
    void makeKeyWorker();
    void followDevice();
    void onStopOverdue(const QString &what, bool refused);
    void onEnableRefused(bool on, int code);
    void onEnableOverdue(bool on, bool refused);
    void onEmergencyRefused(bool on, int code);
    void onEmergencyOverdue(bool on, bool refused);
    void onEmergencyChanged(bool on);
    // The emergency stop the pendant engaged as its last safe step is wished and heard on.
    bool pendantEmergencyHolds() const;

    bool ready() const;
    bool linkUp() const;
    void onLinkChanged(bool up, int ended);
    bool changeDeviceMode(int target);
    bool jogKey(JogKey key, int direction, bool isDown);
    // The axis code a jog key sends; A and C swap by the robot type and coordinate system.
    static int axisCodeOf(JogKey key, int robotType, int jogCoordinate);
    static constexpr int Coord_Unknown = -1;
    int pressRun(bool forward);
    // The alarm box says every fact that holds, by its key, in the order they came.
    void setAlarmFact(const QString &key, const QString &text);
    void showAlarm();
    void endEnablingForAlarm();
    void engageEmergencyForAlarm();
    void onRunModeChanged(TarvixBusiness::RunMode runMode);
    // The device mode as the controller now has it: kept, told to QML and the operator.
    void showDeviceMode(int mode);
    void onInitDataRefreshed(bool);
    // The hardware keys' controller questions run one at a time, in the order the keys came,
    // on the global pool; what a question returns is done on the panel's thread.
    using KeyAnswer = std::function<void()>;
    using KeyQuestion = std::function<KeyAnswer()>;
    void askForKey(KeyQuestion question);
    void askNextForKey();
    void onCtrlAuthorityChanged(TarvixBusiness::CtrlAuthority authority);

    QPointer<QQuickWindow> m_mainWindow;
    TarvixBusiness::IConnection *m_connection = nullptr;
    TarvixBusiness::IControlService *m_control = nullptr;
    TarvixBusiness::IMonitor *m_monitor = nullptr;
    TarvixBusiness::IJogService *m_jog = nullptr;
    TarvixBusiness::IDebuger *m_debugger = nullptr;
    TarvixBusiness::IParseService *m_parse = nullptr;
    TarvixBusiness::IProject *m_project = nullptr;
    TarvixBusiness::IMechUnitService *m_mechUnit = nullptr;
    TarvixBusiness::IControlAuthority *m_authority = nullptr;
    int m_lastDeviceMode = 0;
    std::map<int, int> m_heldJogs;   // key (JogKey * 2 + direction) -> its press on the line
    int m_runPress = 0;              // the start or step key's press on the line
    std::vector<std::pair<QString, QString>> m_alarmFacts;
    bool m_enableEndedForAlarm = false;
    // The pendant engaged the emergency stop itself (the last safe step), until it is released.
    bool m_emergencyForAlarm = false;
    // The link and the emergency stop as last heard from the controller's signals (or, for
    // the emergency stop, last wished); -1: not known.
    bool m_linkHeard = false;
    int m_emergencyHeard = -1;
    // The emergency stop as the controller last reported it (what the key shows); -1: not known.
    int m_emergencyReported = -1;
    LatestWish *m_enable = nullptr;
    LatestWish *m_emergency = nullptr;
    HoldToRunLine *m_line = nullptr;
    std::deque<KeyQuestion> m_keyQuestions;
    // The answer comes back in a slot the worker fills before it marks its end, not as the
    // future's result: Qt copies a result under locks the thread checker cannot see.
    pendara::PoolRun<void> m_keyRun;
    std::shared_ptr<KeyAnswer> m_keyAnswer;
    QFutureWatcher<void> *m_keyWatcher = nullptr;
    bool m_keyAsking = false;
    bool m_unitSwitching = false;
};
