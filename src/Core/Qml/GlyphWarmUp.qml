import QtQuick 2.14
import QtQuick.Window 2.14

// Draws the message bar's, the tips' and the position bar's summary fonts at their sizes,
// with the characters the program's messages use, a line a frame, once, after the boot in
// idle time: the glyph caches make these glyphs and grow here, not in the frame that meets
// the operator's first burst of messages. The font engines make a glyph apart for each
// quarter of a pixel it may start at, so every line is drawn four times, each time a quarter
// of a pixel further right. Each line is drawn at one percent opacity in a strip one pixel
// high, which nobody sees: a fully transparent item is never drawn, so its glyphs would not
// be made. The Chinese characters are those of the program's own texts
// (scripts/message-characters.py).
Item {
    id: warmUp
    objectName: "glyphWarmUpStrip"

    // Digits, signs and punctuation belong to no script: a text's font engines are chosen by
    // script, so these take the engine of the letters or Chinese characters beside them, or
    // their own in a text of nothing else. They are drawn in each of the three. The ellipsis
    // ends an elided summary.
    readonly property string signs: " !\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~…，。：；！？（）、“”《》"
    readonly property string letters: "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    readonly property string chinese: "点工置器件，数标击位失取定败控程文制机动设示下未参在视的配觉发相关接前运不存编当据式行作全已确能" +
        "请开序艺跟随号连传保新正名教码到误送面坐功系换本理重操闭：上列无获轴入方量模带态为人切中出分提改" +
        "界管认读页一回安消表修值是错局度用单选准向否导有检步通同基停成法版辑型复差板状统超查称！时计与启" +
        "执止试使信具测移节载输返偏签算触符类除从可备字密按效自速删后打建择断率辨息情批空详调间升合报个将" +
        "户监知警讯距限主再口围外夹范该？写多或手日械离第需首验高。仍包受命对应感次沿立过像元区志素证义刷" +
        "最权栏清独看粘级续要贴零以会待急恢装部九任允内务寸平结许进键长匹原变拾替格注端等继者若被大容异排" +
        "松校目化固均始常烧生盘精线解轨迹体先双强录持暂更服登软降题丢二加员和增小尺引收显束果此活激终臂译" +
        "须串了令但低创协含太完并性意所找拖描析求流盖站答索网联致覆言识语象转远退世于光况初勾地处头姿属弃" +
        "慢拍拒指插放母没照现电直硬稍窗绝色角越达述钮锁阵隔；、之仅伺何倾储兰兼划勿匙压告圆奇实客尝帧心快" +
        "总整料斜旋期核热然留穿至蓝起边还道钥非临些仰份住俯判别即厂右响场它家悉托抓拟挂旧普条残添源爪物禁" +
        "组经缺虚补规负资近这际两也予事产候偿免决则副半卸反另只吗因坏块域境好如子左干延影忙我扫扰抗抬拷损" +
        "捷掉支明末来根每气波滤环矩础秒简繁纯绿脚航菜藏议询说贝足跳较迟野钟门问队隐集静靠顶项预驱（）"
    readonly property int lineLength: 48
    readonly property var lines: {
        var out = [signs, letters + signs, chinese.charAt(0) + signs]
        for (var i = 0; i < chinese.length; i += lineLength)
            out.push(chinese.substr(i, lineLength))
        return out
    }
    // Where in a pixel a glyph may start: the font engines tell four places apart.
    readonly property int phases: 4
    readonly property int steps: lines.length * phases
    // Steps begun so far; each frame drawn brings the next. The strip ends a frame after the
    // last step, so that the last line has been drawn too.
    property int shown: 1
    readonly property bool done: shown > steps + 1
    // Each font draws in three slots, a step in every third: a step's line stays up for three
    // frames, and a frame only lays out the newest one.
    readonly property int slots: 3

    signal finished()

    // The latest step begun in the slot, -1 while there is none.
    function stepIn(slot) {
        var last = Math.min(shown, steps) - 1
        var step = last - (last - slot) % slots
        return step >= 0 && last >= slot ? step : -1
    }
    function lineOf(step) {
        return step < 0 ? "" : lines[step % lines.length]
    }
    function phaseOf(step) {
        return step < 0 ? 0 : Math.floor(step / lines.length) / phases
    }

    height: 1
    clip: true
    opacity: 0.01

    // The message bar's lines.
    Repeater {
        model: warmUp.slots
        TextEdit {
            readonly property int step: warmUp.stepIn(index)
            leftPadding: warmUp.phaseOf(step)
            readOnly: true
            textFormat: TextEdit.PlainText
            font.family: "Roboto Mono,Source Han Sans CN"
            font.pixelSize: 14
            font.weight: Font.Normal
            renderType: TextEdit.NativeRendering
            color: "white"
            text: warmUp.lineOf(step)
        }
    }
    // The tips' and the bar's tabs' texts.
    Repeater {
        model: warmUp.slots
        Text {
            readonly property int step: warmUp.stepIn(index)
            leftPadding: warmUp.phaseOf(step)
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "white"
            text: warmUp.lineOf(step)
        }
    }
    // The position bar's summary of the latest message.
    Repeater {
        model: warmUp.slots
        Text {
            readonly property int step: warmUp.stepIn(index)
            leftPadding: warmUp.phaseOf(step)
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: "white"
            text: warmUp.lineOf(step)
        }
    }

    Connections {
        target: warmUp.Window.window
        function onFrameSwapped() {
            if (warmUp.done)
                return
            warmUp.shown += 1
            if (warmUp.done)
                warmUp.finished()
            else
                // The last steps change nothing that would bring a frame.
                warmUp.Window.window.update()
        }
    }
}
