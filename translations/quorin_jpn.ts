<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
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
        <source>Quorin Cartridge dumper for Linux </source>
        <translation>Linux用 Quorin カートリッジダンパー </translation>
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
<context>
    <name>AdapterDialog</name>
    <message>
        <source>Choose the adapter</source>
        <translation>アダプターの選択</translation>
    </message>
    <message>
        <source>The adapter chosen before (serial %1) is not plugged in. Which of these devices is the cartridge adapter?</source>
        <translation>以前に選択したアダプター (シリアル %1) が接続されていません。次のうちどのデバイスがカートリッジアダプターですか?</translation>
    </message>
    <message>
        <source>More than one device carries the serial %1 of the adapter chosen before. Which of these devices is the cartridge adapter?</source>
        <translation>以前に選択したアダプターのシリアル %1 を持つデバイスが複数あります。次のうちどのデバイスがカートリッジアダプターですか?</translation>
    </message>
    <message>
        <source>Several FT232R USB serial devices are plugged in. Which one is the cartridge adapter? Nothing is sent to any of them until you choose; the choice is remembered by the adapter&apos;s serial.</source>
        <translation>FT232R USBシリアルデバイスが複数接続されています。どれがカートリッジアダプターですか? 選択するまでどのデバイスにも何も送信しません。選択はアダプターのシリアルで記憶されます。</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>シリアル</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>場所</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>読み取り不可</translation>
    </message>
    <message>
        <source>no permission to read this device</source>
        <translation>このデバイスを読み取る権限がありません</translation>
    </message>
    <message>
        <source>no serial</source>
        <translation>シリアルなし</translation>
    </message>
    <message>
        <source>A device without a serial of its own (or sharing it with another) cannot be chosen: unplug the ones that are not the adapter.</source>
        <translation>固有のシリアルを持たない (または他と重複する) デバイスは選択できません。アダプター以外のデバイスを取り外してください。</translation>
    </message>
    <message>
        <source>Use this adapter</source>
        <translation>このアダプターを使う</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>Save log...</source>
        <translation>ログを保存...</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>テキストファイル (*.txt);;すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Could not save the log to %1: %2</source>
        <translation>ログを %1 に保存できませんでした: %2</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>System</source>
        <translation>システム</translation>
    </message>
    <message>
        <source>the system&apos;s language</source>
        <translation>システムの言語</translation>
    </message>
    <message>
        <source>Language: %1. It takes effect the next time Quorin starts.</source>
        <translation>言語: %1。次回 Quorin の起動時に有効になります。</translation>
    </message>
    <message>
        <source>The translation file %1 beside the program still comes first; remove it to use this choice.</source>
        <translation>プログラムの横にある翻訳ファイル %1 が引き続き優先されます。この選択を使うにはそのファイルを削除してください。</translation>
    </message>
    <message>
        <source>Open lists folder</source>
        <translation>リストフォルダを開く</translation>
    </message>
    <message>
        <source>Choose lists folder...</source>
        <translation>リストフォルダを選択...</translation>
    </message>
    <message>
        <source>Default lists folder</source>
        <translation>既定のリストフォルダ</translation>
    </message>
    <message>
        <source>The lists folder cannot be opened: %1.</source>
        <translation>リストフォルダを開けません: %1。</translation>
    </message>
    <message>
        <source>The lists folder %1 is not there. Plug in its drive, or choose another folder.</source>
        <translation>リストフォルダ %1 が見つかりません。ドライブを接続するか、別のフォルダを選択してください。</translation>
    </message>
    <message>
        <source>No file manager opened the lists folder %1; open it yourself.</source>
        <translation>ファイルマネージャーでリストフォルダ %1 を開けませんでした。手動で開いてください。</translation>
    </message>
    <message>
        <source>Choose the folder of the known-dump lists</source>
        <translation>既知ダンプリストのフォルダを選択</translation>
    </message>
    <message>
        <source>Known-dump lists are now loaded from %1.</source>
        <translation>既知ダンプリストは今後 %1 から読み込まれます。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>No file was given.</source>
        <translation>ファイルが指定されていません。</translation>
    </message>
    <message>
        <source>The save memory does not hold what the file holds.</source>
        <translation>セーブメモリの内容がファイルと一致しません。</translation>
    </message>
    <message>
        <source>The image %1 is empty: there is nothing to program.</source>
        <translation>イメージ %1 は空です: 書き込むものがありません。</translation>
    </message>
    <message>
        <source>%1 changed while it was being opened. Try again.</source>
        <translation>%1 は開いている間に変更されました。もう一度お試しください。</translation>
    </message>
    <message>
        <source>%1 was not written: an existing file keeps its contents, and the data read so far was discarded.</source>
        <translation>%1 は書き込まれていません: 既存のファイルは元の内容のままで、ここまでに読み取ったデータは破棄されました。</translation>
    </message>
    <message>
        <source>Nothing was written to the cartridge.</source>
        <translation>カートリッジには何も書き込まれていません。</translation>
    </message>
    <message>
        <source>To put the previous save back, use Write RAM with the backup %1.</source>
        <translation>以前のセーブに戻すには、バックアップ %1 を選んで Write RAM を使ってください。</translation>
    </message>
    <message>
        <source>Write the file again with Write RAM.</source>
        <translation>Write RAM でもう一度ファイルを書き込んでください。</translation>
    </message>
    <message>
        <source>The save memory is partly written.</source>
        <translation>セーブメモリは一部だけ書き込まれた状態です。</translation>
    </message>
    <message>
        <source>%1 is %2 bytes; no cartridge takes more than %3 bytes.</source>
        <translation>%1 は %2 バイトです。%3 バイトを超えるカートリッジはありません。</translation>
    </message>
    <message>
        <source>%1 is not a regular file (a folder, device or pipe). Choose a file.</source>
        <translation>%1 は通常のファイルではありません(フォルダ、デバイスまたはパイプ)。ファイルを選んでください。</translation>
    </message>
    <message>
        <source>The flash chip is partly programmed: erase it and program it again.</source>
        <translation>フラッシュチップは一部だけ書き込まれた状態です: 消去してからもう一度書き込んでください。</translation>
    </message>
    <message>
        <source>it is not a regular file (a folder, device or pipe)</source>
        <translation>通常のファイルではありません(フォルダ、デバイスまたはパイプ)</translation>
    </message>
    <message>
        <source>%1 appeared while the data was read and was left as it is; the data read is kept as %2.</source>
        <translation>読み出し中に %1 が現れたため、そのままにしました。読み出したデータは %2 として保存されています。</translation>
    </message>
    <message>
        <source>File %1: the program itself reads and writes it (the demo&apos;s state); choose another name.</source>
        <translation>ファイル %1: プログラム自身が読み書きするファイル(デモの状態)です。別の名前を選んでください。</translation>
    </message>
    <message>
        <source>The whole save was written, but the read-back did not end: verify with Read RAM and compare it with the file.</source>
        <translation>セーブはすべて書き込まれましたが、読み戻しが終わっていません。Read RAM で読み出してファイルと比較して確認してください。</translation>
    </message>
    <message>
        <source>Every block was programmed, but the read-back did not end: verify with Read ROM and compare the dump with the image.</source>
        <translation>すべてのブロックを書き込みましたが、読み戻しが終わっていません。Read ROM でダンプしてイメージと比較して確認してください。</translation>
    </message>
    <message>
        <source>The whole save was written, but the read-back did not end: it is not verified.</source>
        <translation>セーブはすべて書き込まれましたが、読み戻しが終わっていないため検証されていません。</translation>
    </message>
    <message>
        <source>Every block was programmed, but the read-back did not end: the chip is not verified.</source>
        <translation>すべてのブロックを書き込みましたが、読み戻しが終わっていないためチップは検証されていません。</translation>
    </message>
    <message>
        <source>The flash chip is partly programmed.</source>
        <translation>フラッシュチップは一部だけ書き込まれています。</translation>
    </message>
    <message>
        <source>The flash chip is erased and blank; nothing was programmed.</source>
        <translation>フラッシュチップは消去され空です。何も書き込まれていません。</translation>
    </message>
    <message>
        <source>The erase ended but the chip does not read blank; nothing was programmed.</source>
        <translation>消去は終わりましたが、チップが空と読めません。何も書き込まれていません。</translation>
    </message>
    <message>
        <source>it is a symbolic link, which is never written through</source>
        <translation>シンボリックリンクです。リンク先に書き込むことはありません</translation>
    </message>
    <message>
        <source>a file of that name appeared meanwhile and was left as it is; the data is kept as %1</source>
        <translation>その間に同じ名前のファイルが現れたため、そのままにしました。データは %1 として保存されています</translation>
    </message>
    <message>
        <source>%1 does not exist. Check the name and the folder.</source>
        <translation>%1 は存在しません。名前とフォルダを確認してください。</translation>
    </message>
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
        <translation>フラッシュ書き込み</translation>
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
        <translation>フラッシュ消去</translation>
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
        <translation>&gt;EEPROMセーブデータには対応していません。</translation>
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
        <translation>EEPROMには対応していません。</translation>
    </message>
    <message>
        <source>Write to file...</source>
        <translation>ファイルに保存...</translation>
    </message>
    <message>
        <source>WSx Save (*.sav)</source>
        <translation>WSx セーブデータ (*.sav)</translation>
    </message>
    <message>
        <source>Read Save from...</source>
        <translation>セーブデータの読み込み元...</translation>
    </message>
    <message>
        <source>WSx save files (*.sav)</source>
        <translation>WSx セーブデータファイル (*.sav)</translation>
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
        <translation>セーブデータサイズ: </translation>
    </message>
    <message>
        <source>Not supported!
</source>
        <translation>対応していません！
</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1, computed 0x%2, OK</source>
        <translation>チェックサム: 格納値 0x%1、計算値 0x%2、正常</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1, computed 0x%2, mismatch</source>
        <translation>チェックサム: 格納値 0x%1、計算値 0x%2、不一致</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1 (not set), computed 0x%2</source>
        <translation>チェックサム: 格納値 0x%1 (未設定)、計算値 0x%2</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1 (footer erased), computed 0x%2</source>
        <translation>チェックサム: 格納値 0x%1 (フッター消去済み)、計算値 0x%2</translation>
    </message>
    <message>
        <source>Save code: 0x%1, SRAM %2</source>
        <translation>セーブコード: 0x%1、SRAM %2</translation>
    </message>
    <message>
        <source>Save code: 0x%1, EEPROM %2</source>
        <translation>セーブコード: 0x%1、EEPROM %2</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>Save code: 0x%1, none</source>
        <translation>セーブコード: 0x%1、なし</translation>
    </message>
    <message>
        <source>Save code: 0x%1, unknown</source>
        <translation>セーブコード: 0x%1、不明</translation>
    </message>
    <message>
        <source>Footer: blank (erased)</source>
        <translation>フッター: 空白 (消去済み)</translation>
    </message>
    <message>
        <source>Publisher: %1 (id 0x%2)</source>
        <translation>発売元: %1 (ID 0x%2)</translation>
    </message>
    <message>
        <source>Publisher: unknown (id 0x%1)</source>
        <translation>発売元: 不明 (ID 0x%1)</translation>
    </message>
    <message>
        <source>WonderSwan Color: yes</source>
        <translation>WonderSwan Color 対応: はい</translation>
    </message>
    <message>
        <source>WonderSwan Color: no</source>
        <translation>WonderSwan Color 対応: いいえ</translation>
    </message>
    <message>
        <source>Game id: 0x%1</source>
        <translation>ゲーム ID: 0x%1</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>バージョン: %1</translation>
    </message>
    <message>
        <source>ROM code: 0x%1, %2</source>
        <translation>ROM コード: 0x%1、%2</translation>
    </message>
    <message>
        <source>ROM code: 0x%1, unknown size</source>
        <translation>ROM コード: 0x%1、サイズ不明</translation>
    </message>
    <message>
        <source>Orientation: vertical</source>
        <translation>画面の向き: 縦</translation>
    </message>
    <message>
        <source>Orientation: horizontal</source>
        <translation>画面の向き: 横</translation>
    </message>
    <message>
        <source>Mapper: %1</source>
        <translation>マッパー: %1</translation>
    </message>
    <message>
        <source>Mapper: unknown (0x%1)</source>
        <translation>マッパー: 不明 (0x%1)</translation>
    </message>
    <message>
        <source>The dump repeats every %1 KiB: the cartridge probably holds only %1 KiB and the ROM size setting was too large.</source>
        <translation>ダンプは %1 KiB ごとに繰り返しています。カートリッジの容量はおそらく %1 KiB のみで、ROM サイズの設定が大きすぎました。</translation>
    </message>
    <message>
        <source>The dump repeats every %1 KiB: the save memory is probably only %1 KiB and the save size setting was too large.</source>
        <translation>ダンプは %1 KiB ごとに繰り返しています。セーブメモリはおそらく %1 KiB のみで、セーブサイズの設定が大きすぎました。</translation>
    </message>
    <message>
        <source>The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM is its last %2 KiB, and the %3 KiB before it repeat the ROM (mirroring).</source>
        <translation>ファイルは %1 KiB ですが、フッターが示す ROM は %2 KiB です。ROM はファイルの最後の %2 KiB で、その前の %3 KiB は ROM の繰り返し (ミラーリング) です。</translation>
    </message>
    <message>
        <source>The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM is its last %2 KiB, and the %3 KiB before it are padding (every byte 0x%4).</source>
        <translation>ファイルは %1 KiB ですが、フッターが示す ROM は %2 KiB です。ROM はファイルの最後の %2 KiB で、その前の %3 KiB は埋め草 (全バイト 0x%4) です。</translation>
    </message>
    <message>
        <source>The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM is its last %2 KiB, and the %3 KiB before it hold other data.</source>
        <translation>ファイルは %1 KiB ですが、フッターが示す ROM は %2 KiB です。ROM はファイルの最後の %2 KiB で、その前の %3 KiB には別のデータがあります。</translation>
    </message>
    <message>
        <source>Known-dump list skipped as damaged: %1</source>
        <translation>破損しているため既知ダンプリストをスキップしました: %1</translation>
    </message>
    <message>
        <source>Verified: %1 (list %2)</source>
        <translation>検証済み: %1 (リスト %2)</translation>
    </message>
    <message>
        <source>Not in the known-dump lists (%1 checked)</source>
        <translation>既知ダンプリストにありません (%1 件を確認)</translation>
    </message>
    <message>
        <source>Known dumps: no list loaded; the dump is unverified.</source>
        <translation>既知ダンプ: リストが読み込まれていません。このダンプは未検証です。</translation>
    </message>
    <message>
        <source>Known dumps: loading the lists was stopped; the dump is unverified.</source>
        <translation>既知ダンプ: リストの読み込みは中止されました。このダンプは未検証です。</translation>
    </message>
    <message>
        <source>Time: %1 s, average %2 KiB/s</source>
        <translation>時間: %1 秒、平均 %2 KiB/s</translation>
    </message>
    <message>
        <source>Time: %1 s</source>
        <translation>時間: %1 秒</translation>
    </message>
    <message>
        <source>Retries: %1</source>
        <translation>再試行: %1 回</translation>
    </message>
    <message>
        <source>Size: %1 bytes (%2 KiB)</source>
        <translation>サイズ: %1 バイト (%2 KiB)</translation>
    </message>
    <message>
        <source>CRC32: %1</source>
        <translation>CRC32: %1</translation>
    </message>
    <message>
        <source>MD5: %1</source>
        <translation>MD5: %1</translation>
    </message>
    <message>
        <source>SHA-1: %1</source>
        <translation>SHA-1: %1</translation>
    </message>
    <message>
        <source>SHA-256: %1</source>
        <translation>SHA-256: %1</translation>
    </message>
    <message>
        <source>Every byte is 0x%1.</source>
        <translation>すべてのバイトが 0x%1 です。</translation>
    </message>
    <message>
        <source>Image checksum: stored %1, computed %2: OK.</source>
        <translation>イメージのチェックサム: 格納値 %1、計算値 %2: 正常。</translation>
    </message>
    <message>
        <source>Image checksum: stored %1, computed %2: mismatch (only a warning: the console does not check it).</source>
        <translation>イメージのチェックサム: 格納値 %1、計算値 %2: 不一致 (警告のみ: 本体はチェックしません)。</translation>
    </message>
    <message>
        <source>&gt;Dump finished, but it does not check out: its checksum does not match. Clean the cartridge contacts and dump again.</source>
        <translation>&gt;ダンプは完了しましたが、チェックサムが一致しません。カートリッジの端子を清掃して、もう一度ダンプしてください。</translation>
    </message>
    <message>
        <source>&gt;Verification failed: the cartridge does not hold what was written.</source>
        <translation>&gt;検証に失敗しました: カートリッジの内容が書き込んだデータと一致しません。</translation>
    </message>
    <message>
        <source>&gt;Could not back up the save memory: nothing was written to the cartridge.</source>
        <translation>&gt;セーブメモリをバックアップできませんでした。カートリッジには何も書き込んでいません。</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>フォルダー %1 を作成できません</translation>
    </message>
    <message>
        <source>Could not create the save backup %1: %2</source>
        <translation>セーブデータのバックアップ %1 を作成できませんでした: %2</translation>
    </message>
    <message>
        <source>Backing up the save memory first to:</source>
        <translation>書き込みの前にセーブメモリをバックアップします:</translation>
    </message>
    <message>
        <source>Replace file?</source>
        <translation>ファイルを置き換えますか？</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 は既に存在します。
置き換えますか？</translation>
    </message>
    <message>
        <source>The save backup could not be closed and was removed.</source>
        <translation>セーブデータのバックアップを閉じられなかったため、削除しました。</translation>
    </message>
    <message>
        <source>Retries: %1 (the adapter link was recovered and the step repeated).</source>
        <translation>再試行: %1 回 (アダプターとの通信を回復して、その手順をやり直しました)。</translation>
    </message>
    <message>
        <source>Retries: %1 (the adapter link could not be recovered).</source>
        <translation>再試行: %1 回 (アダプターとの通信を回復できませんでした)。</translation>
    </message>
    <message>
        <source>Retries: %1 (failed steps were tried again).</source>
        <translation>再試行: %1 回 (失敗した手順をやり直しました)。</translation>
    </message>
    <message>
        <source>Backup: the save memory never read the same twice in a row; clean the cartridge contacts and try again.</source>
        <translation>バックアップ: セーブメモリを何度読んでも、2回続けて同じ内容になりませんでした。カートリッジの端子を清掃して、もう一度お試しください。</translation>
    </message>
    <message>
        <source>Backup: reads of the save memory disagreed; it was read %1 more time(s) until two in a row agreed.</source>
        <translation>バックアップ: セーブメモリの読み出し結果が一致しなかったため、2回続けて一致するまでさらに %1 回読み出しました。</translation>
    </message>
    <message>
        <source>First difference at file offset %1: expected %2, read %3.</source>
        <translation>最初の相違はファイルオフセット %1: 期待値 %2、読み出し値 %3。</translation>
    </message>
    <message>
        <source>Verified: read back and compared, every byte matches.</source>
        <translation>検証済み: 読み戻して比較し、すべてのバイトが一致しました。</translation>
    </message>
    <message>
        <source>Time: %1 s, %2 KiB/s.</source>
        <translation>時間: %1 秒、%2 KiB/s。</translation>
    </message>
    <message>
        <source>EEPROM saves cannot be reached through this adapter: its firmware reads and writes SRAM saves only.</source>
        <translation>EEPROMのセーブデータはこのアダプターでは扱えません。ファームウェアが読み書きできるのはSRAMのセーブデータだけです。</translation>
    </message>
    <message>
        <source>No adapter found: the USB device list is empty. Plug the adapter in (with a data cable) and try again.</source>
        <translation>アダプターが見つかりません: USBデバイスの一覧が空です。アダプターを（データ通信対応のケーブルで）接続して、もう一度お試しください。</translation>
    </message>
    <message>
        <source>An adapter is present but could not be opened: check its permissions (see the udev section of the README) or close the program that holds it.</source>
        <translation>アダプターは接続されていますが開けませんでした: 権限を確認するか（READMEのudevの節を参照）、アダプターを使用中の他のプログラムを終了してください。</translation>
    </message>
    <message>
        <source>FTDI&apos;s D2XX driver is not installed (ftd2xx.dll was not found). Install FTDI&apos;s driver for the FT232R (see the README&apos;s Windows section), then plug the adapter in again.</source>
        <translation>FTDIのD2XXドライバーがインストールされていません（ftd2xx.dllが見つかりません）。FT232R用のFTDIドライバーをインストールしてから（READMEのWindowsの節を参照）、アダプターを接続し直してください。</translation>
    </message>
    <message>
        <source>The installed FTDI driver (ftd2xx.dll) lacks the function %1. Install a current FTDI D2XX driver (see the README&apos;s Windows section).</source>
        <translation>インストールされているFTDIドライバー（ftd2xx.dll）には関数 %1 がありません。新しいFTDI D2XXドライバーをインストールしてください（READMEのWindowsの節を参照）。</translation>
    </message>
    <message>
        <source>An adapter is present but could not be opened: close the program that holds it (a terminal or another tool using its COM port), or unplug it and plug it in again.</source>
        <translation>アダプターは接続されていますが開けませんでした: アダプターを使用中のプログラム（そのCOMポートを開いている端末や他のツール）を終了するか、アダプターを抜いて接続し直してください。</translation>
    </message>
    <message>
        <source>File %1: %2</source>
        <translation>ファイル %1: %2</translation>
    </message>
    <message>
        <source>File %1</source>
        <translation>ファイル %1</translation>
    </message>
    <message>
        <source>An erase cannot be stopped once it has started; it usually takes about %1 seconds. Please wait for it to finish.</source>
        <translation>消去は一度始まると中止できません。通常は約%1秒かかります。終わるまでお待ちください。</translation>
    </message>
    <message>
        <source>Erase flash?</source>
        <translation>フラッシュを消去しますか？</translation>
    </message>
    <message>
        <source>Erase the whole %1 flash chip? Everything on it is lost.
An erase typically takes about %2 seconds and cannot be stopped once started.</source>
        <translation>%1 フラッシュチップ全体を消去しますか？ 中身はすべて失われます。
消去には通常約%2秒かかり、始まると中止できません。</translation>
    </message>
    <message>
        <source> — demo (emulated adapter)</source>
        <translation> — デモ（エミュレートしたアダプター）</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>消去中</translation>
    </message>
    <message>
        <source>Waiting for the erase to finish (about %1 seconds in all).
Quorin closes when it is done.</source>
        <translation>消去の完了を待っています（全体で約%1秒）。
完了するとQuorinは終了します。</translation>
    </message>
    <message>
        <source>Operation running</source>
        <translation>処理中</translation>
    </message>
    <message>
        <source>An operation is still running. Cancel it and quit?</source>
        <translation>まだ処理中です。中止して終了しますか？</translation>
    </message>
    <message>
        <source>Cancel and quit</source>
        <translation>中止して終了</translation>
    </message>
    <message>
        <source>Keep working</source>
        <translation>続ける</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>経過 %1</translation>
    </message>
    <message>
        <source>%1 · %2 KiB/s · %3 left</source>
        <translation>%1 · %2 KiB/s · 残り %3</translation>
    </message>
    <message>
        <source>The image is %1 bytes; the %2 flash chip holds %3 bytes. Choose an image that fits the chip.</source>
        <translation>イメージは%1バイトですが、%2 フラッシュチップの容量は%3バイトです。チップに収まるイメージを選んでください。</translation>
    </message>
    <message>
        <source>The image is %1 bytes; it must be a whole number of 64 KiB banks.</source>
        <translation>イメージは%1バイトです。64 KiBバンクの整数倍でなければなりません。</translation>
    </message>
    <message>
        <source>unrecognised</source>
        <translation>不明な</translation>
    </message>
    <message>
        <source>The cartridge is blank: its header reads all 0xFF (an erased flash cartridge, or an empty slot). The values below mean nothing.</source>
        <translation>カートリッジは空です: ヘッダーがすべて0xFFです（消去済みのフラッシュカートリッジか、空のスロット）。以下の値に意味はありません。</translation>
    </message>
    <message>
        <source>Cart Info reads the ROM SIZE from the cartridge and fills it in.</source>
        <translation>カートリッジ情報でカートリッジからROMサイズを読み取り、設定できます。</translation>
    </message>
    <message>
        <source>Cart Info reads the RAM TYPE and RAM SIZE from the cartridge and fills them in.</source>
        <translation>カートリッジ情報でカートリッジからRAMタイプとRAMサイズを読み取り、設定できます。</translation>
    </message>
    <message>
        <source>The file is %1 bytes; a save of the chosen RAM SIZE is %2 bytes. Choose the matching file or set RAM SIZE.</source>
        <translation>ファイルは%1バイトですが、選択したRAMサイズのセーブデータは%2バイトです。合ったファイルを選ぶか、RAMサイズを設定してください。</translation>
    </message>
    <message>
        <source>Using the adapter %1.</source>
        <translation>使用するアダプター: %1。</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 Mbit</source>
        <translation>%1 Mbit</translation>
    </message>
    <message>
        <source>%1 Kbit</source>
        <translation>%1 Kbit</translation>
    </message>
    <message>
        <source>Size: %1 bytes (%2 KiB, %3)</source>
        <translation>サイズ: %1 バイト (%2 KiB, %3)</translation>
    </message>
    <message>
        <source>Bank order: emulator order: the chip&apos;s banks 0 to %1 one after the other.</source>
        <translation>バンク順: エミュレータ順。チップのバンク 0 から %1 までが順に並びます。</translation>
    </message>
    <message>
        <source>Bank order: adapter order, as Write RAM expects it: the file starts with the chip&apos;s bank %1, then its banks 0 to %2.</source>
        <translation>バンク順: アダプタ順（RAM書き込みが受け付ける順）。ファイルはチップのバンク %1 で始まり、続いてバンク 0 から %2 が並びます。</translation>
    </message>
    <message>
        <source>(in adapter order)</source>
        <translation>（アダプタ順）</translation>
    </message>
    <message>
        <source>Adapter: serial %1, firmware %2</source>
        <translation>アダプター: シリアル %1、ファームウェア %2</translation>
    </message>
    <message>
        <source>Adapter: serial %1, firmware not read</source>
        <translation>アダプター: シリアル %1、ファームウェア未読み取り</translation>
    </message>
    <message>
        <source>Adapter: serial unknown, firmware %1</source>
        <translation>アダプター: シリアル不明、ファームウェア %1</translation>
    </message>
    <message>
        <source>Adapter: serial unknown, firmware not read</source>
        <translation>アダプター: シリアル不明、ファームウェア未読み取り</translation>
    </message>
    <message>
        <source>Adapter: no adapter</source>
        <translation>アダプター: なし</translation>
    </message>
    <message>
        <source>Program: %1 %2</source>
        <translation>プログラム: %1 %2</translation>
    </message>
    <message>
        <source>Date: %1</source>
        <translation>日時: %1</translation>
    </message>
    <message>
        <source>Command line: %1</source>
        <translation>コマンドライン: %1</translation>
    </message>
    <message>
        <source>%1 was not written: no file was created, and the data read so far was discarded.</source>
        <translation>%1 は書き込まれていません: ファイルは作成されず、ここまでに読み取ったデータは破棄されました。</translation>
    </message>
    <message>
        <source>Working folder: %1</source>
        <translation>作業フォルダー: %1</translation>
    </message>
    <message>
        <source>backup</source>
        <translation>バックアップ</translation>
    </message>
    <message>
        <source>write</source>
        <translation>書き込み</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>照合</translation>
    </message>
    <message>
        <source>Could not add this run to the log (%1). The run itself is not affected; this is said only once.</source>
        <translation>この実行をログに追加できませんでした (%1)。実行そのものには影響ありません。この通知は一度だけ表示されます。</translation>
    </message>
    <message>
        <source>Several FT232R devices are plugged in and none was chosen as the adapter, so nothing was sent to any of them. Choose the adapter when asked, or unplug the other FT232R cables.</source>
        <translation>FT232Rデバイスが複数接続されていますが、アダプターが選択されていないため、どのデバイスにも何も送信しませんでした。尋ねられたらアダプターを選択するか、他のFT232Rケーブルを取り外してください。</translation>
    </message>
    <message>
        <source>The adapter chosen before (serial %1) is not plugged in, so nothing was sent to the devices present. Plug it in, or choose another one when asked.</source>
        <translation>以前に選択したアダプター (シリアル %1) が接続されていないため、接続中のデバイスには何も送信しませんでした。アダプターを接続するか、尋ねられたら別のものを選択してください。</translation>
    </message>
    <message>
        <source>More than one device carries the serial %1 of the chosen adapter, so nothing was sent to them. Unplug the ones that are not the adapter.</source>
        <translation>選択したアダプターのシリアル %1 を持つデバイスが複数あるため、何も送信しませんでした。アダプター以外のデバイスを取り外してください。</translation>
    </message>
    <message>
        <source>Adapter chosen: serial %1.</source>
        <translation>選択したアダプター: シリアル %1。</translation>
    </message>
    <message>
        <source>Mapper : %1</source>
        <translation>マッパー : %1</translation>
    </message>
    <message>
        <source>Game : 0x%1, version %2, %3</source>
        <translation>ゲーム : 0x%1、バージョン %2、%3</translation>
    </message>
    <message>
        <source>colour</source>
        <translation>カラー</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>モノクロ</translation>
    </message>
    <message>
        <source>Publisher id : 0x%1</source>
        <translation>発売元ID : 0x%1</translation>
    </message>
    <message>
        <source>Game id : 0x%1</source>
        <translation>ゲームID : 0x%1</translation>
    </message>
    <message>
        <source>Version : %1</source>
        <translation>バージョン : %1</translation>
    </message>
    <message>
        <source>a string without its closing quote</source>
        <translation>閉じる引用符のない文字列</translation>
    </message>
    <message>
        <source>the list ends inside a block: a closing parenthesis is missing</source>
        <translation>ブロックの途中でリストが終わっています: 閉じ括弧がありません</translation>
    </message>
    <message>
        <source>a key (a word) was expected here</source>
        <translation>ここにはキー (単語) が必要です</translation>
    </message>
    <message>
        <source>the key %1 has no value</source>
        <translation>キー %1 に値がありません</translation>
    </message>
    <message>
        <source>a rom&apos;s %1 is a block, not a value</source>
        <translation>rom の %1 が値ではなくブロックです</translation>
    </message>
    <message>
        <source>a rom&apos;s size is not a whole number</source>
        <translation>rom の size が整数ではありません</translation>
    </message>
    <message>
        <source>a rom&apos;s %1 does not have the right number of hex digits</source>
        <translation>rom の %1 の16進数の桁数が正しくありません</translation>
    </message>
    <message>
        <source>not a list of known dumps: it starts neither with a clrmamepro ( ... ) header nor with a Logiqx &lt;datafile&gt;</source>
        <translation>既知ダンプのリストではありません: clrmamepro ( ... ) ヘッダーでも Logiqx の &lt;datafile&gt; でも始まっていません</translation>
    </message>
    <message>
        <source>the XML is malformed (%1)</source>
        <translation>XML の形式が正しくありません (%1)</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>%1 行目: %2</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>読み込めません</translation>
    </message>
    <message>
        <source>it is larger than %1 MiB</source>
        <translation>%1 MiB を超えています</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 はフォルダではありません</translation>
    </message>
    <message>
        <source>the note %1 cannot be written</source>
        <translation>説明ファイル %1 を書き込めません</translation>
    </message>
    <message>
        <source>this build does not read .zip files; unpack the lists into the folder</source>
        <translation>このビルドは .zip ファイルを読み込めません。リストをフォルダに展開してください</translation>
    </message>
    <message>
        <source>not a readable .zip archive</source>
        <translation>読み込める .zip アーカイブではありません</translation>
    </message>
    <message>
        <source>a file in the .zip archive cannot be unpacked</source>
        <translation>.zip アーカイブ内のファイルを展開できません</translation>
    </message>
    <message>
        <source>&gt;Nothing was erased: this flash chip does not describe its sectors, so only the whole chip can be erased.</source>
        <translation>&gt;何も消去されていません: このフラッシュチップはセクタ構成を示さないため、チップ全体しか消去できません。</translation>
    </message>
    <message>
        <source>The image could not be read; nothing was erased</source>
        <translation>イメージを読み込めませんでした。何も消去されていません</translation>
    </message>
    <message>
        <source>The adapter stopped answering at the sector at 0x%1 (%2 KiB)</source>
        <translation>0x%1 のセクタ (%2 KiB) でアダプタが応答しなくなりました</translation>
    </message>
    <message>
        <source>The sector at 0x%1 (%2 KiB) was still erasing after the chip&apos;s maximum of %3 s</source>
        <translation>0x%1 のセクタ (%2 KiB) はチップの最大時間 %3 秒を過ぎても消去中でした</translation>
    </message>
    <message>
        <source>The chip reported a failed erase of the sector at 0x%1 (%2 KiB)</source>
        <translation>チップが 0x%1 のセクタ (%2 KiB) の消去失敗を報告しました</translation>
    </message>
    <message>
        <source>The sector at 0x%1 (%2 KiB) does not read blank after its erase (protected?)</source>
        <translation>0x%1 のセクタ (%2 KiB) は消去後も空になっていません (保護されている?)</translation>
    </message>
    <message>
        <source>Stopped before the sector at 0x%1 (%2 KiB)</source>
        <translation>0x%1 のセクタ (%2 KiB) の前で停止しました</translation>
    </message>
    <message>
        <source>nothing was erased</source>
        <translation>何も消去されていません</translation>
    </message>
    <message>
        <source>%1 of %2 sectors were erased, nothing was programmed; the chip holds part of what it held</source>
        <translation>%2 セクタ中 %1 セクタを消去し、何も書き込んでいません。チップには元の内容の一部が残っています</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1。%2</translation>
    </message>
    <message>
        <source>Erased %1 sector(s) the image needs; %2 more of its area already read blank.</source>
        <translation>イメージに必要な %1 セクタを消去しました。その領域のほか %2 セクタは既に空でした。</translation>
    </message>
    <message>
        <source>The %1 sector(s) the image needs were erased; nothing was programmed.</source>
        <translation>イメージに必要な %1 セクタは消去されました。何も書き込まれていません。</translation>
    </message>
    <message>
        <source>To write the image, use Write FLASH again (it erases the sectors still needed), or Erase FLASH and then Write FLASH.</source>
        <translation>イメージを書き込むには、もう一度「フラッシュ書き込み」を使うか (まだ必要なセクタを消去します)、「フラッシュ消去」のあと「フラッシュ書き込み」を使ってください。</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>消去</translation>
    </message>
    <message>
        <source>Erase sectors and write?</source>
        <translation>セクタを消去して書き込みますか？</translation>
    </message>
    <message>
        <source>The %1 flash chip is not empty. Erase only the sectors the image needs, then write the image and verify it?
What those sectors hold now is lost; the rest of the chip keeps its contents.</source>
        <translation>%1 フラッシュチップは空ではありません。イメージに必要なセクタだけを消去し、イメージを書き込んで照合しますか？
それらのセクタの現在の内容は失われます。チップのその他の部分は内容を保持します。</translation>
    </message>
    <message>
        <source>Erase sectors and write</source>
        <translation>セクタを消去して書き込む</translation>
    </message>
    <message>
        <source>Stopping the write: a sector erase under way runs to its end. Quorin closes once the write has stopped.</source>
        <translation>書き込みを停止しています: 実行中のセクタ消去は最後まで行われます。書き込みが止まると Quorin は終了します。</translation>
    </message>
    <message>
        <source>Use Erase FLASH to erase the whole chip, then Write FLASH to write the image.</source>
        <translation>「フラッシュ消去」でチップ全体を消去してから、「フラッシュ書き込み」でイメージを書き込んでください。</translation>
    </message>
    <message>
        <source>Erasing the sectors the image needs, then writing and verifying it.</source>
        <translation>イメージに必要なセクタを消去してから、書き込みと照合を行います。</translation>
    </message>
    <message>
        <source>&gt;Dump finished, but it differs from the existing file, which was left as it is.</source>
        <translation>&gt;ダンプは完了しましたが、既存のファイルと一致しません。既存のファイルはそのままにしました。</translation>
    </message>
    <message>
        <source>Compare with it</source>
        <translation>既存のファイルと比較</translation>
    </message>
    <message>
        <source>Clean the cartridge contacts and dump again to see which is right. To replace %1, answer Yes when Read ROM asks about it.</source>
        <translation>カートリッジの端子を清掃してもう一度ダンプし、どちらが正しいか確かめてください。%1 を置き換えるには、ROM読み出しで尋ねられたときに「はい」を選んでください。</translation>
    </message>
    <message>
        <source>Only a file that can be read and is no larger than a cartridge can be compared with. To replace it, answer Yes when Read ROM asks about it.</source>
        <translation>比較できるのは、読み取り可能でカートリッジより大きくないファイルだけです。置き換えるには、ROM読み出しで尋ねられたときに「はい」を選んでください。</translation>
    </message>
    <message>
        <source>the dump is kept as %1</source>
        <translation>ダンプは %1 として保存されています</translation>
    </message>
    <message>
        <source>the dump could not be kept beside it (%1) and was discarded</source>
        <translation>ダンプをその隣に保存できなかったため (%1)、破棄しました</translation>
    </message>
    <message>
        <source>The dump could not be read back to compare it with %1, which was left as it is; the data read was discarded.</source>
        <translation>%1 と比較するためにダンプを読み戻せませんでした。%1 はそのままにし、読み取ったデータは破棄しました。</translation>
    </message>
    <message>
        <source>%1 exists and cannot be read to compare the dump with it (%2). It was left as it is; %3.</source>
        <translation>%1 は存在しますが、ダンプと比較するために読み取れません (%2)。そのままにしました。%3。</translation>
    </message>
    <message>
        <source>The dump is identical to the existing file %1; nothing was replaced.</source>
        <translation>ダンプは既存のファイル %1 と同一です。何も置き換えていません。</translation>
    </message>
    <message>
        <source>The dump differs from the existing file from offset 0x%1 (%2: %3; the dump: %4). %2 was left as it is; %5.</source>
        <translation>ダンプはオフセット 0x%1 から既存のファイルと異なります (%2: %3、ダンプ: %4)。%2 はそのままにしました。%5。</translation>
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
    <message>
        <source>EEPROM saves cannot be read or written: the adapter has no command to reach them.</source>
        <translation>EEPROM のセーブは読み書きできません。アダプタにそれを扱うコマンドがありません。</translation>
    </message>
</context>
</TS>
