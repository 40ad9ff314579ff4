<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>Gui</name>
    <message>
        <source>Quorin Cart Dumper </source>
        <translation>Quorin カートリッジダンパー </translation>
    </message>
    <message>
        <source>Quorin Dumper </source>
        <translation>Quorin ダンパー </translation>
    </message>
    <message>
        <source> started.</source>
        <translation> を起動しました。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Cart Info</source>
        <translation>カートリッジ情報</translation>
    </message>
    <message>
        <source>Read ROM</source>
        <translation>ROM読み出し</translation>
    </message>
    <message>
        <source>Write FLASH</source>
        <translation>FLASH書き込み</translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation>RAM読み出し</translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation>RAM書き込み</translation>
    </message>
    <message>
        <source>Erase FLASH</source>
        <translation>FLASH消去</translation>
    </message>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功しました！</translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation>&gt;操作に失敗しました。</translation>
    </message>
    <message>
        <source>&gt;Canceled.</source>
        <translation>&gt;キャンセルしました。</translation>
    </message>
    <message>
        <source>&gt;Timeout!</source>
        <translation>&gt;タイムアウト！</translation>
    </message>
    <message>
        <source>&gt;Error opening file.</source>
        <translation>&gt;ファイルを開けません。</translation>
    </message>
    <message>
        <source>&gt;File write error.</source>
        <translation>&gt;ファイル書き込みエラー。</translation>
    </message>
    <message>
        <source>&gt;File read error.</source>
        <translation>&gt;ファイル読み込みエラー。</translation>
    </message>
    <message>
        <source>&gt;Error sending data to device.</source>
        <translation>&gt;デバイスへのデータ送信エラー。</translation>
    </message>
    <message>
        <source>&gt;Error opening device.</source>
        <translation>&gt;デバイスを開けません。</translation>
    </message>
    <message>
        <source>&gt;Bad file size.</source>
        <translation>&gt;ファイルサイズが不正です。</translation>
    </message>
    <message>
        <source>&gt;Not support eep save.</source>
        <translation>&gt;EEPセーブには対応していません。</translation>
    </message>
    <message>
        <source>&gt;Erase flash, please wait.</source>
        <translation>&gt;フラッシュを消去しています。お待ちください。</translation>
    </message>
    <message>
        <source>&gt;Erase flash OK.</source>
        <translation>&gt;フラッシュの消去が完了しました。</translation>
    </message>
    <message>
        <source>&gt;Start flash ROM, please wait.</source>
        <translation>&gt;ROMの書き込みを開始します。お待ちください。</translation>
    </message>
    <message>
        <source>--Device information--</source>
        <translation>--デバイス情報--</translation>
    </message>
    <message>
        <source>Device firmware version:</source>
        <translation>デバイスのファームウェアバージョン:</translation>
    </message>
    <message>
        <source>
--Flash information--</source>
        <translation>
--フラッシュ情報--</translation>
    </message>
    <message>
        <source>Found Cindra (4Mbit)!</source>
        <translation>Cindra (4Mbit) を検出しました！</translation>
    </message>
    <message>
        <source>Found Pellaxa (64Mbit)!</source>
        <translation>Pellaxa (64Mbit) を検出しました！</translation>
    </message>
    <message>
        <source>Found Pellaxa V3 (32Mbit)!</source>
        <translation>Pellaxa V3 (32Mbit) を検出しました！</translation>
    </message>
    <message>
        <source>Found Pellaxa V3 Demo (32Mbit)!</source>
        <translation>Pellaxa V3 Demo (32Mbit) を検出しました！</translation>
    </message>
    <message>
        <source>Can not fount a flash cart!</source>
        <translation>フラッシュカートリッジが見つかりません！</translation>
    </message>
    <message>
        <source>--Cartridge information--</source>
        <translation>--カートリッジ情報--</translation>
    </message>
    <message>
        <source>Developer : </source>
        <translation>開発元 : </translation>
    </message>
    <message>
        <source>MinimumSystem : </source>
        <translation>対応機種 : </translation>
    </message>
    <message>
        <source>ROM SIZE : </source>
        <translation>ROMサイズ : </translation>
    </message>
    <message>
        <source>RAM TYPE : EEP.</source>
        <translation>RAMタイプ : EEP</translation>
    </message>
    <message>
        <source>RAM TYPE : SRAM.</source>
        <translation>RAMタイプ : SRAM</translation>
    </message>
    <message>
        <source>RAM TYPE : NONE.</source>
        <translation>RAMタイプ : なし</translation>
    </message>
    <message>
        <source>RAM SIZE : </source>
        <translation>RAMサイズ : </translation>
    </message>
    <message>
        <source>Device connected</source>
        <translation>デバイスが接続されています</translation>
    </message>
    <message>
        <source>Device not found!</source>
        <translation>デバイスが見つかりません！</translation>
    </message>
    <message>
        <source>Please set ROM SIZE.</source>
        <translation>ROMサイズを設定してください。</translation>
    </message>
    <message>
        <source>Save ROM to...</source>
        <translation>ROMの保存先...</translation>
    </message>
    <message>
        <source>WSC Rom Dumps (*.wsc);;WS Rom Dumps (*.ws)</source>
        <translation>WSC ROMダンプ (*.wsc);;WS ROMダンプ (*.ws)</translation>
    </message>
    <message>
        <source>Reading data from ROM to file:</source>
        <translation>ROMからファイルへ読み出しています:</translation>
    </message>
    <message>
        <source>Erasing flash cartridge, please wait......</source>
        <translation>フラッシュカートリッジを消去しています。お待ちください……</translation>
    </message>
    <message>
        <source>Can not fount a support flash cart!</source>
        <translation>対応するフラッシュカートリッジが見つかりません！</translation>
    </message>
    <message>
        <source>Flash cartridge is not empty,Please erase first!</source>
        <translation>フラッシュカートリッジが空ではありません。先に消去してください！</translation>
    </message>
    <message>
        <source>Open ROM ...</source>
        <translation>ROMを開く...</translation>
    </message>
    <message>
        <source>WSx ROM files (*.ws *.wsc)</source>
        <translation>WSx ROMファイル (*.ws *.wsc)</translation>
    </message>
    <message>
        <source>Write flash from file:</source>
        <translation>ファイルからフラッシュへ書き込んでいます:</translation>
    </message>
    <message>
        <source>Please set RAM TYPE and RAM SIZE.</source>
        <translation>RAMタイプとRAMサイズを設定してください。</translation>
    </message>
    <message>
        <source>EEP not support.</source>
        <translation>EEPには対応していません。</translation>
    </message>
    <message>
        <source>Write to file...</source>
        <translation>ファイルに保存...</translation>
    </message>
    <message>
        <source>WSx Save (*.sav)</source>
        <translation>WSx セーブ (*.sav)</translation>
    </message>
    <message>
        <source>Read Save from...</source>
        <translation>セーブの読み込み元...</translation>
    </message>
    <message>
        <source>WSx save files (*.sav)</source>
        <translation>WSx セーブファイル (*.sav)</translation>
    </message>
    <message>
        <source>Reading data from RAM to file:</source>
        <translation>RAMからファイルへ読み出しています:</translation>
    </message>
    <message>
        <source>Writing data to RAM from file:</source>
        <translation>ファイルからRAMへ書き込んでいます:</translation>
    </message>
    <message>
        <source>Save size: </source>
        <translation>セーブサイズ: </translation>
    </message>
    <message>
        <source>Not supported!
</source>
        <translation>対応していません！
</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>ROM SIZE:</source>
        <translation>ROMサイズ:</translation>
    </message>
    <message>
        <source>RAM SIZE:</source>
        <translation>RAMサイズ:</translation>
    </message>
    <message>
        <source>RAM TYPE:</source>
        <translation>RAMタイプ:</translation>
    </message>
    <message>
        <source>SYS TYPE:</source>
        <translation>システム:</translation>
    </message>
    <message>
        <source>WSX</source>
        <translation>WSX</translation>
    </message>
</context>
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation>バージョン情報</translation>
    </message>
    <message>
        <source>Quorin Cartridge dumper</source>
        <translation>Quorin カートリッジダンパー</translation>
    </message>
    <message>
        <source>Quorin Cartridge dumper for Windows </source>
        <translation>Windows用 Quorin カートリッジダンパー </translation>
    </message>
    <message>
        <source>Web site: &lt;a href=&quot;https://quorin.example.org/&quot;&gt;https://quorin.example.org/&lt;/a&gt;</source>
        <translation>Webサイト: &lt;a href=&quot;https://quorin.example.org/&quot;&gt;https://quorin.example.org/&lt;/a&gt;</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- transfer game saves between cartridge and PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>このプログラムとデバイスのセットでできること:
- 所有するカートリッジのゲームをバックアップしてPCで遊ぶ
- カートリッジとPCの間でゲームのセーブデータを転送する
- 自作のゲームを実機で直接テストする
  (書き換え可能なカートリッジが必要です)
</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
</context>
</TS>
