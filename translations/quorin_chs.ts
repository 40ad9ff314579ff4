<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>About</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Quorin Cartridge dumper</source>
        <translation>Quorin 卡带读取器</translation>
    </message>
    <message>
        <source>Quorin Cartridge dumper for Windows </source>
        <translation>Quorin 卡带读取器 Windows 版 </translation>
    </message>
    <message>
        <source>Quorin Cartridge dumper for Linux </source>
        <translation>Quorin 卡带读取器 Linux 版 </translation>
    </message>
    <message>
        <source>Web site: &lt;a href=&quot;https://quorin.example.org/&quot;&gt;https://quorin.example.org/&lt;/a&gt;</source>
        <translation>网站：&lt;a href=&quot;https://quorin.example.org/&quot;&gt;https://quorin.example.org/&lt;/a&gt;</translation>
    </message>
    <message>
        <source>This program and device, called set, enables to:
- make game backups from owned cartridges and play them on PC,
- transfer game saves between cartridge and PC,
- test written by yourself games directly on console 
  (rewritable cartridge required).
</source>
        <translation>本程序与设备（合称套件）可以：
- 备份自己拥有的卡带中的游戏，并在PC上游玩，
- 在卡带与PC之间传输游戏存档，
- 在主机上直接测试自己编写的游戏
  （需要可重写卡带）。
</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AdapterDialog</name>
    <message>
        <source>Choose the adapter</source>
        <translation>选择适配器</translation>
    </message>
    <message>
        <source>The adapter chosen before (serial %1) is not plugged in. Which of these devices is the cartridge adapter?</source>
        <translation>之前选择的适配器（序列号 %1）未连接。以下哪个设备是卡带适配器？</translation>
    </message>
    <message>
        <source>More than one device carries the serial %1 of the adapter chosen before. Which of these devices is the cartridge adapter?</source>
        <translation>有多个设备带有之前选择的适配器的序列号 %1。以下哪个设备是卡带适配器？</translation>
    </message>
    <message>
        <source>Several FT232R USB serial devices are plugged in. Which one is the cartridge adapter? Nothing is sent to any of them until you choose; the choice is remembered by the adapter&apos;s serial.</source>
        <translation>连接了多个 FT232R USB 串口设备。哪一个是卡带适配器？在您选择之前不会向任何设备发送数据；所选项将按适配器的序列号记住。</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>no permission to read this device</source>
        <translation>没有读取此设备的权限</translation>
    </message>
    <message>
        <source>no serial</source>
        <translation>无序列号</translation>
    </message>
    <message>
        <source>A device without a serial of its own (or sharing it with another) cannot be chosen: unplug the ones that are not the adapter.</source>
        <translation>没有自己的序列号（或与其他设备相同）的设备无法选择：请拔下不是适配器的设备。</translation>
    </message>
    <message>
        <source>Use this adapter</source>
        <translation>使用此适配器</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Save log...</source>
        <translation>保存日志...</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>文本文件 (*.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>Could not save the log to %1: %2</source>
        <translation>无法将日志保存到 %1：%2</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>the system&apos;s language</source>
        <translation>系统语言</translation>
    </message>
    <message>
        <source>Language: %1. It takes effect the next time Quorin starts.</source>
        <translation>语言：%1。下次启动 Quorin 时生效。</translation>
    </message>
    <message>
        <source>The translation file %1 beside the program still comes first; remove it to use this choice.</source>
        <translation>程序旁的翻译文件 %1 仍然优先；要使用此选择，请删除该文件。</translation>
    </message>
    <message>
        <source>Open lists folder</source>
        <translation>打开列表文件夹</translation>
    </message>
    <message>
        <source>Choose lists folder...</source>
        <translation>选择列表文件夹...</translation>
    </message>
    <message>
        <source>Default lists folder</source>
        <translation>默认列表文件夹</translation>
    </message>
    <message>
        <source>The lists folder cannot be opened: %1.</source>
        <translation>无法打开列表文件夹：%1。</translation>
    </message>
    <message>
        <source>The lists folder %1 is not there. Plug in its drive, or choose another folder.</source>
        <translation>列表文件夹 %1 不存在。请连接其所在的驱动器，或选择其他文件夹。</translation>
    </message>
    <message>
        <source>No file manager opened the lists folder %1; open it yourself.</source>
        <translation>没有文件管理器打开列表文件夹 %1；请手动打开。</translation>
    </message>
    <message>
        <source>Choose the folder of the known-dump lists</source>
        <translation>选择已知转储列表的文件夹</translation>
    </message>
    <message>
        <source>Known-dump lists are now loaded from %1.</source>
        <translation>已知转储列表现在从 %1 加载。</translation>
    </message>
</context>
<context>
    <name>Gui</name>
    <message>
        <source>No file was given.</source>
        <translation>未指定文件。</translation>
    </message>
    <message>
        <source>The save memory does not hold what the file holds.</source>
        <translation>存档存储器的内容与文件不一致。</translation>
    </message>
    <message>
        <source>The image %1 is empty: there is nothing to program.</source>
        <translation>镜像 %1 是空的：没有可写入的内容。</translation>
    </message>
    <message>
        <source>%1 changed while it was being opened. Try again.</source>
        <translation>%1 在打开时被更改。请重试。</translation>
    </message>
    <message>
        <source>%1 was not written: an existing file keeps its contents, and the data read so far was discarded.</source>
        <translation>未写入 %1：已有文件保持原内容，目前读取的数据已丢弃。</translation>
    </message>
    <message>
        <source>Nothing was written to the cartridge.</source>
        <translation>没有向卡带写入任何内容。</translation>
    </message>
    <message>
        <source>To put the previous save back, use Write RAM with the backup %1.</source>
        <translation>要恢复之前的存档，请用 Write RAM 写入备份 %1。</translation>
    </message>
    <message>
        <source>Write the file again with Write RAM.</source>
        <translation>请用 Write RAM 重新写入该文件。</translation>
    </message>
    <message>
        <source>The save memory is partly written.</source>
        <translation>存档存储器只写入了一部分。</translation>
    </message>
    <message>
        <source>%1 is %2 bytes; no cartridge takes more than %3 bytes.</source>
        <translation>%1 为 %2 字节；没有卡带能容纳超过 %3 字节。</translation>
    </message>
    <message>
        <source>%1 is not a regular file (a folder, device or pipe). Choose a file.</source>
        <translation>%1 不是普通文件（文件夹、设备或管道）。请选择一个文件。</translation>
    </message>
    <message>
        <source>The flash chip is partly programmed: erase it and program it again.</source>
        <translation>闪存芯片只写入了一部分：请擦除后重新写入。</translation>
    </message>
    <message>
        <source>it is not a regular file (a folder, device or pipe)</source>
        <translation>不是普通文件（文件夹、设备或管道）</translation>
    </message>
    <message>
        <source>%1 appeared while the data was read and was left as it is; the data read is kept as %2.</source>
        <translation>读取期间出现了 %1，已保持原样；读取的数据保存为 %2。</translation>
    </message>
    <message>
        <source>File %1: the program itself reads and writes it (the demo&apos;s state); choose another name.</source>
        <translation>文件 %1：程序本身会读写此文件（演示状态）；请选择其他名称。</translation>
    </message>
    <message>
        <source>The whole save was written, but the read-back did not end: verify with Read RAM and compare it with the file.</source>
        <translation>存档已全部写入，但回读未完成：请用 Read RAM 读出并与文件比较来验证。</translation>
    </message>
    <message>
        <source>Every block was programmed, but the read-back did not end: verify with Read ROM and compare the dump with the image.</source>
        <translation>所有块均已写入，但回读未完成：请用 Read ROM 读出并与镜像比较来验证。</translation>
    </message>
    <message>
        <source>The whole save was written, but the read-back did not end: it is not verified.</source>
        <translation>存档已全部写入，但回读未完成：尚未验证。</translation>
    </message>
    <message>
        <source>Every block was programmed, but the read-back did not end: the chip is not verified.</source>
        <translation>所有块均已写入，但回读未完成：芯片尚未验证。</translation>
    </message>
    <message>
        <source>The flash chip is partly programmed.</source>
        <translation>闪存芯片只写入了一部分。</translation>
    </message>
    <message>
        <source>The flash chip is erased and blank; nothing was programmed.</source>
        <translation>闪存芯片已擦除且为空；没有写入任何内容。</translation>
    </message>
    <message>
        <source>The erase ended but the chip does not read blank; nothing was programmed.</source>
        <translation>擦除已结束，但芯片读出不为空；没有写入任何内容。</translation>
    </message>
    <message>
        <source>it is a symbolic link, which is never written through</source>
        <translation>这是符号链接，绝不会透过它写入</translation>
    </message>
    <message>
        <source>a file of that name appeared meanwhile and was left as it is; the data is kept as %1</source>
        <translation>期间出现了同名文件，已保持原样；数据保存为 %1</translation>
    </message>
    <message>
        <source>%1 does not exist. Check the name and the folder.</source>
        <translation>%1 不存在。请检查名称和文件夹。</translation>
    </message>
    <message>
        <source>Quorin Cart Dumper </source>
        <translation>Quorin 卡带读取器 </translation>
    </message>
    <message>
        <source>Quorin Dumper </source>
        <translation>Quorin 读取器 </translation>
    </message>
    <message>
        <source> started.</source>
        <translation> 已启动。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Cart Info</source>
        <translation>卡带信息</translation>
    </message>
    <message>
        <source>Read ROM</source>
        <translation>读取ROM</translation>
    </message>
    <message>
        <source>Write FLASH</source>
        <translation>写入FLASH</translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation>读取RAM</translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation>写入RAM</translation>
    </message>
    <message>
        <source>Erase FLASH</source>
        <translation>擦除FLASH</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>&gt;Success!</source>
        <translation>&gt;成功！</translation>
    </message>
    <message>
        <source>&gt;Operation failure.</source>
        <translation>&gt;操作失败。</translation>
    </message>
    <message>
        <source>&gt;Canceled.</source>
        <translation>&gt;已取消。</translation>
    </message>
    <message>
        <source>&gt;Timeout!</source>
        <translation>&gt;超时！</translation>
    </message>
    <message>
        <source>&gt;Error opening file.</source>
        <translation>&gt;打开文件出错。</translation>
    </message>
    <message>
        <source>&gt;File write error.</source>
        <translation>&gt;文件写入错误。</translation>
    </message>
    <message>
        <source>&gt;File read error.</source>
        <translation>&gt;文件读取错误。</translation>
    </message>
    <message>
        <source>&gt;Error sending data to device.</source>
        <translation>&gt;向设备发送数据出错。</translation>
    </message>
    <message>
        <source>&gt;Error opening device.</source>
        <translation>&gt;打开设备出错。</translation>
    </message>
    <message>
        <source>&gt;Bad file size.</source>
        <translation>&gt;文件大小错误。</translation>
    </message>
    <message>
        <source>&gt;Not support eep save.</source>
        <translation>&gt;不支持EEPROM存档。</translation>
    </message>
    <message>
        <source>&gt;Erase flash, please wait.</source>
        <translation>&gt;正在擦除闪存，请稍候。</translation>
    </message>
    <message>
        <source>&gt;Erase flash OK.</source>
        <translation>&gt;闪存擦除完成。</translation>
    </message>
    <message>
        <source>&gt;Start flash ROM, please wait.</source>
        <translation>&gt;开始写入ROM，请稍候。</translation>
    </message>
    <message>
        <source>--Device information--</source>
        <translation>--设备信息--</translation>
    </message>
    <message>
        <source>Device firmware version:</source>
        <translation>设备固件版本：</translation>
    </message>
    <message>
        <source>
--Flash information--</source>
        <translation>
--闪存信息--</translation>
    </message>
    <message>
        <source>Found Cindra (4Mbit)!</source>
        <translation>检测到 Cindra (4Mbit)！</translation>
    </message>
    <message>
        <source>Found Pellaxa (64Mbit)!</source>
        <translation>检测到 Pellaxa (64Mbit)！</translation>
    </message>
    <message>
        <source>Found Pellaxa V3 (32Mbit)!</source>
        <translation>检测到 Pellaxa V3 (32Mbit)！</translation>
    </message>
    <message>
        <source>Found Pellaxa V3 Demo (32Mbit)!</source>
        <translation>检测到 Pellaxa V3 Demo (32Mbit)！</translation>
    </message>
    <message>
        <source>Can not fount a flash cart!</source>
        <translation>未找到烧录卡！</translation>
    </message>
    <message>
        <source>--Cartridge information--</source>
        <translation>--卡带信息--</translation>
    </message>
    <message>
        <source>Developer : </source>
        <translation>开发商：</translation>
    </message>
    <message>
        <source>MinimumSystem : </source>
        <translation>最低机型：</translation>
    </message>
    <message>
        <source>ROM SIZE : </source>
        <translation>ROM大小：</translation>
    </message>
    <message>
        <source>RAM TYPE : EEP.</source>
        <translation>RAM类型：EEP</translation>
    </message>
    <message>
        <source>RAM TYPE : SRAM.</source>
        <translation>RAM类型：SRAM</translation>
    </message>
    <message>
        <source>RAM TYPE : NONE.</source>
        <translation>RAM类型：无</translation>
    </message>
    <message>
        <source>RAM SIZE : </source>
        <translation>RAM大小：</translation>
    </message>
    <message>
        <source>Device connected</source>
        <translation>设备已连接</translation>
    </message>
    <message>
        <source>Device not found!</source>
        <translation>未找到设备！</translation>
    </message>
    <message>
        <source>Please set ROM SIZE.</source>
        <translation>请设置ROM大小。</translation>
    </message>
    <message>
        <source>Save ROM to...</source>
        <translation>将ROM保存到...</translation>
    </message>
    <message>
        <source>WSC Rom Dumps (*.wsc);;WS Rom Dumps (*.ws)</source>
        <translation>WSC ROM文件 (*.wsc);;WS ROM文件 (*.ws)</translation>
    </message>
    <message>
        <source>Reading data from ROM to file:</source>
        <translation>正在从ROM读取数据到文件：</translation>
    </message>
    <message>
        <source>Erasing flash cartridge, please wait......</source>
        <translation>正在擦除烧录卡，请稍候……</translation>
    </message>
    <message>
        <source>Can not fount a support flash cart!</source>
        <translation>未找到支持的烧录卡！</translation>
    </message>
    <message>
        <source>Flash cartridge is not empty,Please erase first!</source>
        <translation>烧录卡不为空，请先擦除！</translation>
    </message>
    <message>
        <source>Open ROM ...</source>
        <translation>打开ROM...</translation>
    </message>
    <message>
        <source>WSx ROM files (*.ws *.wsc)</source>
        <translation>WSx ROM文件 (*.ws *.wsc)</translation>
    </message>
    <message>
        <source>Write flash from file:</source>
        <translation>正在从文件写入闪存：</translation>
    </message>
    <message>
        <source>Please set RAM TYPE and RAM SIZE.</source>
        <translation>请设置RAM类型和RAM大小。</translation>
    </message>
    <message>
        <source>EEP not support.</source>
        <translation>不支持EEPROM。</translation>
    </message>
    <message>
        <source>Write to file...</source>
        <translation>保存存档到...</translation>
    </message>
    <message>
        <source>WSx Save (*.sav)</source>
        <translation>WSx 存档 (*.sav)</translation>
    </message>
    <message>
        <source>Read Save from...</source>
        <translation>从文件读取存档...</translation>
    </message>
    <message>
        <source>WSx save files (*.sav)</source>
        <translation>WSx 存档文件 (*.sav)</translation>
    </message>
    <message>
        <source>Reading data from RAM to file:</source>
        <translation>正在从RAM读取数据到文件：</translation>
    </message>
    <message>
        <source>Writing data to RAM from file:</source>
        <translation>正在从文件写入数据到RAM：</translation>
    </message>
    <message>
        <source>Save size: </source>
        <translation>存档大小：</translation>
    </message>
    <message>
        <source>Not supported!
</source>
        <translation>不支持！
</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1, computed 0x%2, OK</source>
        <translation>校验和：存储值 0x%1，计算值 0x%2，正确</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1, computed 0x%2, mismatch</source>
        <translation>校验和：存储值 0x%1，计算值 0x%2，不匹配</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1 (not set), computed 0x%2</source>
        <translation>校验和：存储值 0x%1（未设置），计算值 0x%2</translation>
    </message>
    <message>
        <source>Checksum: stored 0x%1 (footer erased), computed 0x%2</source>
        <translation>校验和：存储值 0x%1（尾部信息已擦除），计算值 0x%2</translation>
    </message>
    <message>
        <source>Save code: 0x%1, SRAM %2</source>
        <translation>存档代码：0x%1，SRAM %2</translation>
    </message>
    <message>
        <source>Save code: 0x%1, EEPROM %2</source>
        <translation>存档代码：0x%1，EEPROM %2</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 字节</translation>
    </message>
    <message>
        <source>Save code: 0x%1, none</source>
        <translation>存档代码：0x%1，无</translation>
    </message>
    <message>
        <source>Save code: 0x%1, unknown</source>
        <translation>存档代码：0x%1，未知</translation>
    </message>
    <message>
        <source>Footer: blank (erased)</source>
        <translation>尾部信息：空白（已擦除）</translation>
    </message>
    <message>
        <source>Publisher: %1 (id 0x%2)</source>
        <translation>发行商：%1（ID 0x%2）</translation>
    </message>
    <message>
        <source>Publisher: unknown (id 0x%1)</source>
        <translation>发行商：未知（ID 0x%1）</translation>
    </message>
    <message>
        <source>WonderSwan Color: yes</source>
        <translation>支持 WonderSwan Color：是</translation>
    </message>
    <message>
        <source>WonderSwan Color: no</source>
        <translation>支持 WonderSwan Color：否</translation>
    </message>
    <message>
        <source>Game id: 0x%1</source>
        <translation>游戏 ID：0x%1</translation>
    </message>
    <message>
        <source>Version: %1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>ROM code: 0x%1, %2</source>
        <translation>ROM 代码：0x%1，%2</translation>
    </message>
    <message>
        <source>ROM code: 0x%1, unknown size</source>
        <translation>ROM 代码：0x%1，大小未知</translation>
    </message>
    <message>
        <source>Orientation: vertical</source>
        <translation>屏幕方向：纵向</translation>
    </message>
    <message>
        <source>Orientation: horizontal</source>
        <translation>屏幕方向：横向</translation>
    </message>
    <message>
        <source>Mapper: %1</source>
        <translation>映射器：%1</translation>
    </message>
    <message>
        <source>Mapper: unknown (0x%1)</source>
        <translation>映射器：未知（0x%1）</translation>
    </message>
    <message>
        <source>The dump repeats every %1 KiB: the cartridge probably holds only %1 KiB and the ROM size setting was too large.</source>
        <translation>转储内容每 %1 KiB 重复一次：卡带可能只有 %1 KiB，ROM 大小设置过大。</translation>
    </message>
    <message>
        <source>The dump repeats every %1 KiB: the save memory is probably only %1 KiB and the save size setting was too large.</source>
        <translation>转储内容每 %1 KiB 重复一次：存档存储器可能只有 %1 KiB，存档大小设置过大。</translation>
    </message>
    <message>
        <source>The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM is its last %2 KiB, and the %3 KiB before it repeat the ROM (mirroring).</source>
        <translation>文件为 %1 KiB，但其尾部声明的 ROM 为 %2 KiB：ROM 是文件最后的 %2 KiB，其前面的 %3 KiB 是 ROM 的重复（镜像）。</translation>
    </message>
    <message>
        <source>The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM is its last %2 KiB, and the %3 KiB before it are padding (every byte 0x%4).</source>
        <translation>文件为 %1 KiB，但其尾部声明的 ROM 为 %2 KiB：ROM 是文件最后的 %2 KiB，其前面的 %3 KiB 是填充（每个字节均为 0x%4）。</translation>
    </message>
    <message>
        <source>The file is %1 KiB but its footer declares a %2 KiB ROM: the ROM is its last %2 KiB, and the %3 KiB before it hold other data.</source>
        <translation>文件为 %1 KiB，但其尾部声明的 ROM 为 %2 KiB：ROM 是文件最后的 %2 KiB，其前面的 %3 KiB 是其他数据。</translation>
    </message>
    <message>
        <source>Known-dump list skipped as damaged: %1</source>
        <translation>已知转储列表已损坏，已跳过：%1</translation>
    </message>
    <message>
        <source>Verified: %1 (list %2)</source>
        <translation>已验证：%1（列表 %2）</translation>
    </message>
    <message>
        <source>Not in the known-dump lists (%1 checked)</source>
        <translation>不在已知转储列表中（已检查 %1 个）</translation>
    </message>
    <message>
        <source>Known dumps: no list loaded; the dump is unverified.</source>
        <translation>已知转储：未加载任何列表；此转储未经验证。</translation>
    </message>
    <message>
        <source>Known dumps: loading the lists was stopped; the dump is unverified.</source>
        <translation>已知转储：列表的加载已停止；此转储未经验证。</translation>
    </message>
    <message>
        <source>Time: %1 s, average %2 KiB/s</source>
        <translation>用时：%1 秒，平均 %2 KiB/s</translation>
    </message>
    <message>
        <source>Time: %1 s</source>
        <translation>用时：%1 秒</translation>
    </message>
    <message>
        <source>Retries: %1</source>
        <translation>重试：%1 次</translation>
    </message>
    <message>
        <source>Size: %1 bytes (%2 KiB)</source>
        <translation>大小：%1 字节（%2 KiB）</translation>
    </message>
    <message>
        <source>CRC32: %1</source>
        <translation>CRC32：%1</translation>
    </message>
    <message>
        <source>MD5: %1</source>
        <translation>MD5：%1</translation>
    </message>
    <message>
        <source>SHA-1: %1</source>
        <translation>SHA-1：%1</translation>
    </message>
    <message>
        <source>SHA-256: %1</source>
        <translation>SHA-256：%1</translation>
    </message>
    <message>
        <source>Every byte is 0x%1.</source>
        <translation>所有字节均为 0x%1。</translation>
    </message>
    <message>
        <source>Image checksum: stored %1, computed %2: OK.</source>
        <translation>镜像校验和：存储值 %1，计算值 %2：正确。</translation>
    </message>
    <message>
        <source>Image checksum: stored %1, computed %2: mismatch (only a warning: the console does not check it).</source>
        <translation>镜像校验和：存储值 %1，计算值 %2：不匹配（仅为警告：主机不检查校验和）。</translation>
    </message>
    <message>
        <source>&gt;Dump finished, but it does not check out: its checksum does not match. Clean the cartridge contacts and dump again.</source>
        <translation>&gt;转储已完成，但校验和不匹配。请清洁卡带触点后重新转储。</translation>
    </message>
    <message>
        <source>&gt;Verification failed: the cartridge does not hold what was written.</source>
        <translation>&gt;校验失败：卡带中的内容与写入的数据不一致。</translation>
    </message>
    <message>
        <source>&gt;Could not back up the save memory: nothing was written to the cartridge.</source>
        <translation>&gt;无法备份存档存储器：未向卡带写入任何数据。</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>Could not create the save backup %1: %2</source>
        <translation>无法创建存档备份 %1：%2</translation>
    </message>
    <message>
        <source>Backing up the save memory first to:</source>
        <translation>写入前先将存档存储器备份到：</translation>
    </message>
    <message>
        <source>Replace file?</source>
        <translation>替换文件？</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
是否替换？</translation>
    </message>
    <message>
        <source>The save backup could not be closed and was removed.</source>
        <translation>存档备份无法正常关闭，已删除。</translation>
    </message>
    <message>
        <source>Retries: %1 (the adapter link was recovered and the step repeated).</source>
        <translation>重试：%1 次（已恢复与适配器的通信并重做该步骤）。</translation>
    </message>
    <message>
        <source>Retries: %1 (the adapter link could not be recovered).</source>
        <translation>重试：%1 次（未能恢复与适配器的通信）。</translation>
    </message>
    <message>
        <source>Retries: %1 (failed steps were tried again).</source>
        <translation>重试：%1 次（已重做失败的步骤）。</translation>
    </message>
    <message>
        <source>Backup: the save memory never read the same twice in a row; clean the cartridge contacts and try again.</source>
        <translation>备份：多次读取存档存储器，始终没有连续两次读出相同的内容。请清洁卡带触点后重试。</translation>
    </message>
    <message>
        <source>Backup: reads of the save memory disagreed; it was read %1 more time(s) until two in a row agreed.</source>
        <translation>备份：存档存储器的读出结果不一致，又读取了 %1 次，直到连续两次一致。</translation>
    </message>
    <message>
        <source>First difference at file offset %1: expected %2, read %3.</source>
        <translation>首个差异位于文件偏移 %1：应为 %2，读出 %3。</translation>
    </message>
    <message>
        <source>Verified: read back and compared, every byte matches.</source>
        <translation>已校验：已读回并比较，所有字节一致。</translation>
    </message>
    <message>
        <source>Time: %1 s, %2 KiB/s.</source>
        <translation>用时：%1 秒，%2 KiB/s。</translation>
    </message>
    <message>
        <source>EEPROM saves cannot be reached through this adapter: its firmware reads and writes SRAM saves only.</source>
        <translation>无法通过此适配器访问EEPROM存档：其固件只能读写SRAM存档。</translation>
    </message>
    <message>
        <source>No adapter found: the USB device list is empty. Plug the adapter in (with a data cable) and try again.</source>
        <translation>未检测到适配器：USB设备列表为空。请（用可传输数据的线缆）连接适配器后重试。</translation>
    </message>
    <message>
        <source>An adapter is present but could not be opened: check its permissions (see the udev section of the README) or close the program that holds it.</source>
        <translation>已检测到适配器，但无法打开：请检查权限（见README中的udev一节），或关闭正在占用它的程序。</translation>
    </message>
    <message>
        <source>FTDI&apos;s D2XX driver is not installed (ftd2xx.dll was not found). Install FTDI&apos;s driver for the FT232R (see the README&apos;s Windows section), then plug the adapter in again.</source>
        <translation>未安装FTDI的D2XX驱动程序（找不到ftd2xx.dll）。请安装FT232R的FTDI驱动程序（见README中的Windows一节），然后重新插入适配器。</translation>
    </message>
    <message>
        <source>The installed FTDI driver (ftd2xx.dll) lacks the function %1. Install a current FTDI D2XX driver (see the README&apos;s Windows section).</source>
        <translation>已安装的FTDI驱动程序（ftd2xx.dll）缺少函数 %1。请安装新版的FTDI D2XX驱动程序（见README中的Windows一节）。</translation>
    </message>
    <message>
        <source>An adapter is present but could not be opened: close the program that holds it (a terminal or another tool using its COM port), or unplug it and plug it in again.</source>
        <translation>已检测到适配器，但无法打开：请关闭正在占用它的程序（打开了其COM端口的终端或其他工具），或拔下后重新插入。</translation>
    </message>
    <message>
        <source>File %1: %2</source>
        <translation>文件 %1：%2</translation>
    </message>
    <message>
        <source>File %1</source>
        <translation>文件 %1</translation>
    </message>
    <message>
        <source>An erase cannot be stopped once it has started; it usually takes about %1 seconds. Please wait for it to finish.</source>
        <translation>擦除一旦开始便无法停止，通常需要约%1秒。请等待其完成。</translation>
    </message>
    <message>
        <source>Erase flash?</source>
        <translation>擦除闪存？</translation>
    </message>
    <message>
        <source>Erase the whole %1 flash chip? Everything on it is lost.
An erase typically takes about %2 seconds and cannot be stopped once started.</source>
        <translation>擦除整个 %1 闪存芯片？其中的所有内容都将丢失。
擦除通常需要约%2秒，一旦开始便无法停止。</translation>
    </message>
    <message>
        <source> — demo (emulated adapter)</source>
        <translation> — 演示（模拟适配器）</translation>
    </message>
    <message>
        <source>Erasing</source>
        <translation>正在擦除</translation>
    </message>
    <message>
        <source>Waiting for the erase to finish (about %1 seconds in all).
Quorin closes when it is done.</source>
        <translation>正在等待擦除完成（共约%1秒）。
完成后Quorin将退出。</translation>
    </message>
    <message>
        <source>Operation running</source>
        <translation>操作进行中</translation>
    </message>
    <message>
        <source>An operation is still running. Cancel it and quit?</source>
        <translation>操作仍在进行。取消并退出？</translation>
    </message>
    <message>
        <source>Cancel and quit</source>
        <translation>取消并退出</translation>
    </message>
    <message>
        <source>Keep working</source>
        <translation>继续操作</translation>
    </message>
    <message>
        <source>%1 elapsed</source>
        <translation>已用 %1</translation>
    </message>
    <message>
        <source>%1 · %2 KiB/s · %3 left</source>
        <translation>%1 · %2 KiB/s · 剩余 %3</translation>
    </message>
    <message>
        <source>The image is %1 bytes; the %2 flash chip holds %3 bytes. Choose an image that fits the chip.</source>
        <translation>镜像为%1字节，而 %2 闪存芯片容量为%3字节。请选择能装入该芯片的镜像。</translation>
    </message>
    <message>
        <source>The image is %1 bytes; it must be a whole number of 64 KiB banks.</source>
        <translation>镜像为%1字节，其大小必须是64 KiB存储体的整数倍。</translation>
    </message>
    <message>
        <source>unrecognised</source>
        <translation>无法识别的</translation>
    </message>
    <message>
        <source>The cartridge is blank: its header reads all 0xFF (an erased flash cartridge, or an empty slot). The values below mean nothing.</source>
        <translation>卡带为空：其文件头全部为0xFF（已擦除的烧录卡，或卡槽为空）。以下数值没有意义。</translation>
    </message>
    <message>
        <source>Cart Info reads the ROM SIZE from the cartridge and fills it in.</source>
        <translation>“卡带信息”会从卡带读取ROM大小并自动填入。</translation>
    </message>
    <message>
        <source>Cart Info reads the RAM TYPE and RAM SIZE from the cartridge and fills them in.</source>
        <translation>“卡带信息”会从卡带读取RAM类型和RAM大小并自动填入。</translation>
    </message>
    <message>
        <source>The file is %1 bytes; a save of the chosen RAM SIZE is %2 bytes. Choose the matching file or set RAM SIZE.</source>
        <translation>文件为%1字节，而所选RAM大小的存档为%2字节。请选择匹配的文件或设置RAM大小。</translation>
    </message>
    <message>
        <source>Using the adapter %1.</source>
        <translation>使用的适配器：%1。</translation>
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
        <translation>大小：%1 字节（%2 KiB，%3）</translation>
    </message>
    <message>
        <source>Bank order: emulator order: the chip&apos;s banks 0 to %1 one after the other.</source>
        <translation>存储体顺序：模拟器顺序，芯片的存储体 0 到 %1 依次排列。</translation>
    </message>
    <message>
        <source>Bank order: adapter order, as Write RAM expects it: the file starts with the chip&apos;s bank %1, then its banks 0 to %2.</source>
        <translation>存储体顺序：适配器顺序（写入RAM所使用的顺序）：文件以芯片的存储体 %1 开头，随后是存储体 0 到 %2。</translation>
    </message>
    <message>
        <source>(in adapter order)</source>
        <translation>（适配器顺序）</translation>
    </message>
    <message>
        <source>Adapter: serial %1, firmware %2</source>
        <translation>适配器：序列号 %1，固件 %2</translation>
    </message>
    <message>
        <source>Adapter: serial %1, firmware not read</source>
        <translation>适配器：序列号 %1，固件未读取</translation>
    </message>
    <message>
        <source>Adapter: serial unknown, firmware %1</source>
        <translation>适配器：序列号未知，固件 %1</translation>
    </message>
    <message>
        <source>Adapter: serial unknown, firmware not read</source>
        <translation>适配器：序列号未知，固件未读取</translation>
    </message>
    <message>
        <source>Adapter: no adapter</source>
        <translation>适配器：无</translation>
    </message>
    <message>
        <source>Program: %1 %2</source>
        <translation>程序：%1 %2</translation>
    </message>
    <message>
        <source>Date: %1</source>
        <translation>日期：%1</translation>
    </message>
    <message>
        <source>Command line: %1</source>
        <translation>命令行：%1</translation>
    </message>
    <message>
        <source>%1 was not written: no file was created, and the data read so far was discarded.</source>
        <translation>未写入 %1：未创建任何文件，目前读取的数据已丢弃。</translation>
    </message>
    <message>
        <source>Working folder: %1</source>
        <translation>工作文件夹：%1</translation>
    </message>
    <message>
        <source>backup</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>校验</translation>
    </message>
    <message>
        <source>Could not add this run to the log (%1). The run itself is not affected; this is said only once.</source>
        <translation>无法将本次运行添加到日志（%1）。运行本身不受影响；此提示只显示一次。</translation>
    </message>
    <message>
        <source>Several FT232R devices are plugged in and none was chosen as the adapter, so nothing was sent to any of them. Choose the adapter when asked, or unplug the other FT232R cables.</source>
        <translation>连接了多个 FT232R 设备，但未选择适配器，因此没有向任何设备发送数据。请在询问时选择适配器，或拔下其他 FT232R 线缆。</translation>
    </message>
    <message>
        <source>The adapter chosen before (serial %1) is not plugged in, so nothing was sent to the devices present. Plug it in, or choose another one when asked.</source>
        <translation>之前选择的适配器（序列号 %1）未连接，因此没有向当前连接的设备发送数据。请连接该适配器，或在询问时选择其他适配器。</translation>
    </message>
    <message>
        <source>More than one device carries the serial %1 of the chosen adapter, so nothing was sent to them. Unplug the ones that are not the adapter.</source>
        <translation>有多个设备带有所选适配器的序列号 %1，因此没有发送任何数据。请拔下不是适配器的设备。</translation>
    </message>
    <message>
        <source>Adapter chosen: serial %1.</source>
        <translation>已选择的适配器：序列号 %1。</translation>
    </message>
    <message>
        <source>Mapper : %1</source>
        <translation>映射器 : %1</translation>
    </message>
    <message>
        <source>Game : 0x%1, version %2, %3</source>
        <translation>游戏 : 0x%1，版本 %2，%3</translation>
    </message>
    <message>
        <source>colour</source>
        <translation>彩色</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>Publisher id : 0x%1</source>
        <translation>发行商ID : 0x%1</translation>
    </message>
    <message>
        <source>Game id : 0x%1</source>
        <translation>游戏ID : 0x%1</translation>
    </message>
    <message>
        <source>Version : %1</source>
        <translation>版本 : %1</translation>
    </message>
    <message>
        <source>a string without its closing quote</source>
        <translation>缺少结束引号的字符串</translation>
    </message>
    <message>
        <source>the list ends inside a block: a closing parenthesis is missing</source>
        <translation>列表在块内结束：缺少右括号</translation>
    </message>
    <message>
        <source>a key (a word) was expected here</source>
        <translation>此处应为键（一个单词）</translation>
    </message>
    <message>
        <source>the key %1 has no value</source>
        <translation>键 %1 没有值</translation>
    </message>
    <message>
        <source>a rom&apos;s %1 is a block, not a value</source>
        <translation>rom 的 %1 是一个块，而不是值</translation>
    </message>
    <message>
        <source>a rom&apos;s size is not a whole number</source>
        <translation>rom 的 size 不是整数</translation>
    </message>
    <message>
        <source>a rom&apos;s %1 does not have the right number of hex digits</source>
        <translation>rom 的 %1 的十六进制位数不正确</translation>
    </message>
    <message>
        <source>not a list of known dumps: it starts neither with a clrmamepro ( ... ) header nor with a Logiqx &lt;datafile&gt;</source>
        <translation>不是已知转储列表：既不以 clrmamepro ( ... ) 头开始，也不以 Logiqx &lt;datafile&gt; 开始</translation>
    </message>
    <message>
        <source>the XML is malformed (%1)</source>
        <translation>XML 格式错误（%1）</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>it is larger than %1 MiB</source>
        <translation>大于 %1 MiB</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 不是文件夹</translation>
    </message>
    <message>
        <source>the note %1 cannot be written</source>
        <translation>无法写入说明文件 %1</translation>
    </message>
    <message>
        <source>this build does not read .zip files; unpack the lists into the folder</source>
        <translation>此版本不读取 .zip 文件；请将列表解压到该文件夹</translation>
    </message>
    <message>
        <source>not a readable .zip archive</source>
        <translation>不是可读取的 .zip 压缩包</translation>
    </message>
    <message>
        <source>a file in the .zip archive cannot be unpacked</source>
        <translation>.zip 压缩包中的文件无法解压</translation>
    </message>
    <message>
        <source>&gt;Nothing was erased: this flash chip does not describe its sectors, so only the whole chip can be erased.</source>
        <translation>&gt;没有擦除任何内容：该闪存芯片未提供其扇区结构，只能擦除整个芯片。</translation>
    </message>
    <message>
        <source>The image could not be read; nothing was erased</source>
        <translation>无法读取映像；没有擦除任何内容</translation>
    </message>
    <message>
        <source>The adapter stopped answering at the sector at 0x%1 (%2 KiB)</source>
        <translation>在 0x%1 处的扇区（%2 KiB）适配器停止响应</translation>
    </message>
    <message>
        <source>The sector at 0x%1 (%2 KiB) was still erasing after the chip&apos;s maximum of %3 s</source>
        <translation>0x%1 处的扇区（%2 KiB）在超过芯片最长时间 %3 秒后仍在擦除</translation>
    </message>
    <message>
        <source>The chip reported a failed erase of the sector at 0x%1 (%2 KiB)</source>
        <translation>芯片报告 0x%1 处的扇区（%2 KiB）擦除失败</translation>
    </message>
    <message>
        <source>The sector at 0x%1 (%2 KiB) does not read blank after its erase (protected?)</source>
        <translation>0x%1 处的扇区（%2 KiB）擦除后读出不为空（是否受保护？）</translation>
    </message>
    <message>
        <source>Stopped before the sector at 0x%1 (%2 KiB)</source>
        <translation>在 0x%1 处的扇区（%2 KiB）之前停止</translation>
    </message>
    <message>
        <source>nothing was erased</source>
        <translation>没有擦除任何内容</translation>
    </message>
    <message>
        <source>%1 of %2 sectors were erased, nothing was programmed; the chip holds part of what it held</source>
        <translation>已擦除 %2 个扇区中的 %1 个，没有写入任何内容；芯片仍保留部分原有内容</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>Erased %1 sector(s) the image needs; %2 more of its area already read blank.</source>
        <translation>已擦除映像所需的 %1 个扇区；其区域内另有 %2 个扇区已为空。</translation>
    </message>
    <message>
        <source>The %1 sector(s) the image needs were erased; nothing was programmed.</source>
        <translation>映像所需的 %1 个扇区已擦除；没有写入任何内容。</translation>
    </message>
    <message>
        <source>To write the image, use Write FLASH again (it erases the sectors still needed), or Erase FLASH and then Write FLASH.</source>
        <translation>要写入映像，请再次使用“写入FLASH”（它会擦除仍需擦除的扇区），或先“擦除FLASH”再“写入FLASH”。</translation>
    </message>
    <message>
        <source>erase</source>
        <translation>擦除</translation>
    </message>
    <message>
        <source>Erase sectors and write?</source>
        <translation>擦除扇区并写入？</translation>
    </message>
    <message>
        <source>The %1 flash chip is not empty. Erase only the sectors the image needs, then write the image and verify it?
What those sectors hold now is lost; the rest of the chip keeps its contents.</source>
        <translation>%1 闪存芯片不为空。仅擦除映像所需的扇区，然后写入映像并校验？
这些扇区现有的内容将丢失；芯片其余部分保留其内容。</translation>
    </message>
    <message>
        <source>Erase sectors and write</source>
        <translation>擦除扇区并写入</translation>
    </message>
    <message>
        <source>Stopping the write: a sector erase under way runs to its end. Quorin closes once the write has stopped.</source>
        <translation>正在停止写入：正在进行的扇区擦除会执行到结束。写入停止后 Quorin 将关闭。</translation>
    </message>
    <message>
        <source>Use Erase FLASH to erase the whole chip, then Write FLASH to write the image.</source>
        <translation>请用“擦除FLASH”擦除整个芯片，然后用“写入FLASH”写入映像。</translation>
    </message>
    <message>
        <source>Erasing the sectors the image needs, then writing and verifying it.</source>
        <translation>正在擦除映像所需的扇区，然后写入并校验。</translation>
    </message>
    <message>
        <source>&gt;Dump finished, but it differs from the existing file, which was left as it is.</source>
        <translation>&gt;读取完成，但与已有文件不同；已有文件保持原样。</translation>
    </message>
    <message>
        <source>Compare with it</source>
        <translation>与之比较</translation>
    </message>
    <message>
        <source>Clean the cartridge contacts and dump again to see which is right. To replace %1, answer Yes when Read ROM asks about it.</source>
        <translation>请清洁卡带触点后再读取一次，以确认哪一个正确。要替换 %1，请在读取ROM询问时选择“是”。</translation>
    </message>
    <message>
        <source>Only a file that can be read and is no larger than a cartridge can be compared with. To replace it, answer Yes when Read ROM asks about it.</source>
        <translation>只能与可读取且不大于卡带容量的文件进行比较。要替换它，请在读取ROM询问时选择“是”。</translation>
    </message>
    <message>
        <source>the dump is kept as %1</source>
        <translation>读出的数据保存为 %1</translation>
    </message>
    <message>
        <source>the dump could not be kept beside it (%1) and was discarded</source>
        <translation>读出的数据无法保存在其旁边（%1），已丢弃</translation>
    </message>
    <message>
        <source>The dump could not be read back to compare it with %1, which was left as it is; the data read was discarded.</source>
        <translation>无法回读读出的数据以与 %1 比较；%1 保持原样，读取的数据已丢弃。</translation>
    </message>
    <message>
        <source>%1 exists and cannot be read to compare the dump with it (%2). It was left as it is; %3.</source>
        <translation>%1 已存在，但无法读取以与读出的数据比较（%2）。它保持原样；%3。</translation>
    </message>
    <message>
        <source>The dump is identical to the existing file %1; nothing was replaced.</source>
        <translation>读出的数据与已有文件 %1 完全相同；未替换任何文件。</translation>
    </message>
    <message>
        <source>The dump differs from the existing file from offset 0x%1 (%2: %3; the dump: %4). %2 was left as it is; %5.</source>
        <translation>读出的数据从偏移 0x%1 起与已有文件不同（%2：%3；读出的数据：%4）。%2 保持原样；%5。</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>ROM SIZE:</source>
        <translation>ROM大小：</translation>
    </message>
    <message>
        <source>RAM SIZE:</source>
        <translation>RAM大小：</translation>
    </message>
    <message>
        <source>RAM TYPE:</source>
        <translation>RAM类型：</translation>
    </message>
    <message>
        <source>SYS TYPE:</source>
        <translation>系统类型：</translation>
    </message>
    <message>
        <source>WSX</source>
        <translation>WSX</translation>
    </message>
    <message>
        <source>EEPROM saves cannot be read or written: the adapter has no command to reach them.</source>
        <translation>无法读写 EEPROM 存档：适配器没有访问它们的命令。</translation>
    </message>
</context>
</TS>
